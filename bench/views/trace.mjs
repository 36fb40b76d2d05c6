// Where the time goes between two probes of one start: a Chromium trace of the
// page's main thread, summed by event (top-level events only, so nothing is
// counted twice). Usage:
//   node bench/views/trace.mjs <page build> [fragments=2000] [from=storeReady] [to=painted]
// With from=deltaParsed / to=deltaPainted it traces the re-render after a delta of 50.
import { makeDelta, makeFragments } from "./fixtures.mjs";
import { startHarness } from "./page.mjs";

const [dist = "build/ui-web", count = "2000", from = "storeReady", to = "painted"] = process.argv.slice(2);
const fragments = makeFragments(Number(count), 40);
const delta = makeDelta(fragments);
const CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing", "v8.execute", "loading"].join(",");

const harness = await startHarness(dist);
let cdp;
const { context, page, waitForMark } = await harness.openStream(fragments, {
  delta,
  beforeLoad: async (p) => {
    cdp = await p.context().newCDPSession(p);
    await cdp.send("Tracing.start", { categories: CATEGORIES, transferMode: "ReturnAsStream" });
  },
});
if (to.startsWith("delta")) {
  await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
  await waitForMark(to);
}
await page.waitForTimeout(300);
const done = new Promise((r) => cdp.once("Tracing.tracingComplete", r));
await cdp.send("Tracing.end");
const { stream } = await done;
let text = "";
for (;;) {
  const chunk = await cdp.send("IO.read", { handle: stream });
  text += chunk.data;
  if (chunk.eof) break;
}
const events = JSON.parse(text).traceEvents ?? JSON.parse(text);
await context.close();
await harness.close();

const markTs = (name) => events.find((e) => e.name === "bench:" + name && e.cat.includes("user_timing"))?.ts;
const t0 = markTs(from);
const t1 = markTs(to);
if (t0 === undefined || t1 === undefined) throw new Error(`probe ${from} or ${to} missing from the trace`);

const main = events.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain" && events.some((x) => x.pid === e.pid && x.name === "bench:" + from));
const onMain = events
  .filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" && e.ts + (e.dur ?? 0) > t0 && e.ts < t1)
  .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
// Self time per event name: an event's time less that of the events nested in it.
const totals = new Map();
const stack = [];
const clip = (start, end) => Math.max(0, Math.min(t1, end) - Math.max(t0, start));
const nameOf = (e) => (e.name === "FunctionCall" ? `FunctionCall ${e.args?.data?.functionName || e.args?.data?.url?.split("/").pop() || ""}`.trim() : e.name);
const settle = (frame) => totals.set(frame.name, (totals.get(frame.name) ?? 0) + frame.self / 1000);
for (const e of onMain) {
  while (stack.length && stack.at(-1).end <= e.ts) settle(stack.pop());
  const frame = { name: nameOf(e), end: e.ts + e.dur, self: clip(e.ts, e.ts + e.dur) };
  if (stack.length) stack.at(-1).self -= frame.self;
  stack.push(frame);
}
while (stack.length) settle(stack.pop());
const busy = [...totals.values()].reduce((a, b) => a + b, 0);
console.log(`${from} → ${to}: ${((t1 - t0) / 1000).toFixed(1)} ms, main thread self times, ${busy.toFixed(1)} ms`);
for (const [name, msTotal] of [...totals].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${msTotal.toFixed(1).padStart(8)} ms  ${name}`);
