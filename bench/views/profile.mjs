// CPU profiles of the page's script between two probes of one stream, summed
// by function: self time and total (self and callees) time, means over REPEAT
// profiles (default 5). Usage:
//   node bench/views/profile.mjs <page build> [fragments=2000] [delta|start]
// `delta` sums from the parsed answer to the painted re-render after a delta of
// 50 (DELTA=n for another count) over a settled page; `start` from the parsed
// snapshot to the painted stream.
// Build the page with `npx vite build --minify false` to read function names.
import { makeDelta, makeFragments } from "./fixtures.mjs";
import { startHarness } from "./page.mjs";

const [dist = "build/ui-web", count = "2000", what = "delta"] = process.argv.slice(2);
const REPEAT = Number(process.env.REPEAT ?? 5);
const fragments = makeFragments(Number(count), 40);
const delta = makeDelta(fragments, Number(process.env.DELTA ?? 50));

const harness = await startHarness(dist);
const self = new Map();
const total = new Map();
let spans = 0;
const windows = [];
for (let i = 0; i < REPEAT; i++) {
  let cdp;
  const { context, page, waitForMark } = await harness.openStream(fragments, {
    delta,
    beforeLoad: async (p) => {
      // Each probe spins for 1 ms in a function named after it, so the
      // profile's samples show where the probes fell.
      await p.addInitScript(() => {
        const mark = performance.mark.bind(performance);
        const spin = () => {
          const t = performance.now();
          while (performance.now() - t < 1);
        };
        // Plain declarations: the profile names them (computed names it does not).
        function storeReady() {
          spin();
        }
        function painted() {
          spin();
        }
        function deltaParsed() {
          spin();
        }
        function deltaPainted() {
          spin();
        }
        const named = { storeReady, painted, deltaParsed, deltaPainted };
        performance.mark = (full, ...rest) => {
          named[full.replace("bench:", "")]?.();
          return mark(full, ...rest);
        };
      });
      cdp = await p.context().newCDPSession(p);
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
      if (what === "start") await cdp.send("Profiler.start");
    },
  });
  if (what === "delta") {
    await page.evaluate(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 2000 })));
    await cdp.send("Profiler.start");
    await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
    await waitForMark("deltaPainted");
    await page.waitForTimeout(200);
  }
  const { profile } = await cdp.send("Profiler.stop");
  await context.close();
  spans++;
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const label = (n) => {
    const f = n.callFrame;
    return `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}:${f.lineNumber + 1}`;
  };
  // Sample times, and the window between the two probes.
  const times = [];
  let t = profile.startTime;
  for (const d of profile.timeDeltas) times.push((t += d));
  const under = (k, name) => {
    for (let at = profile.samples[k]; at !== undefined; at = parent.get(at)) if (nodes.get(at).callFrame.functionName === name) return true;
    return false;
  };
  const [from, to] = what === "delta" ? ["deltaParsed", "deltaPainted"] : ["storeReady", "painted"];
  let t0 = -Infinity;
  let t1 = Infinity;
  profile.samples.forEach((_, k) => {
    if (t1 === Infinity && under(k, from)) t0 = times[k];
    if (t1 === Infinity && under(k, to)) t1 = times[k];
  });
  // The sampler misses a probe now and then on a loaded machine: that run does not count.
  if (t0 === -Infinity || t1 === Infinity) {
    spans--;
    continue;
  }
  windows.push((t1 - t0) / 1000);
  profile.samples.forEach((id, k) => {
    if (times[k] <= t0 || times[k] >= t1) return;
    const dt = (profile.timeDeltas[k + 1] ?? 0) / 1000;
    const n = nodes.get(id);
    if (n.callFrame.functionName === "(idle)") return;
    self.set(label(n), (self.get(label(n)) ?? 0) + dt);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const l = label(nodes.get(at));
      if (seen.has(l)) continue;
      seen.add(l);
      total.set(l, (total.get(l) ?? 0) + dt);
    }
  });
}
await harness.close();
const top = (m, k) => [...m].sort((a, b) => b[1] - a[1]).slice(0, k);
console.log(`mean over ${spans} runs, ms; from probe to probe ${windows.map((x) => x.toFixed(1)).join(" ")}`);
console.log("self:");
for (const [l, t] of top(self, 30)) console.log(`${(t / spans).toFixed(2).padStart(8)}  ${l}`);
console.log("total:");
for (const [l, t] of top(total, 50)) console.log(`${(t / spans).toFixed(2).padStart(8)}  ${l}`);
