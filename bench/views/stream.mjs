// Wide stream in headless Chromium: start → painted with 2,000 fragments from
// the snapshot, re-render after a delta of 50, and scrolling a day of 500 cards.
// Usage: node bench/views/stream.mjs [page build dir] (default build/ui-web)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { makeFragments, makeSnapshot } from "./fixtures.mjs";

const RUNS = Number(process.env.RUNS ?? 9);
const dist = resolve(process.argv[2] ?? "build/ui-web");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff" };

// The page from a plain static server; the service is answered by the bench itself.
const server = createServer(async (req, res) => {
  const pathname = new URL(req.url, "http://x").pathname;
  const path = pathname === "/" ? "/index.html" : pathname;
  try {
    const body = await readFile(join(dist, path));
    res.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;

const args = ["--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({ executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium", headless: true, args });

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];

// Timing probes installed before the page's script: when the big snapshot text
// has been parsed (the data is then in the store), when cards are committed,
// and when the frame holding them has been painted.
function probes() {
  const marks = (window.__marks = {});
  const parse = JSON.parse;
  JSON.parse = function (text, ...rest) {
    const value = parse.call(this, text, ...rest);
    if (typeof text === "string") {
      if (text.includes('"savedAt"') && marks.storeReady === undefined) marks.storeReady = performance.now();
      if (text.includes('"puts"') && text.includes("（改）")) marks.deltaParsed = performance.now();
    }
    return value;
  };
  // The data layer rewrites the whole snapshot after a sync, before the views redraw.
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    setItem.call(this, key, value);
    if (key.startsWith("qlet.cache.v1:") && marks.deltaParsed !== undefined && marks.snapshotSaved === undefined) marks.snapshotSaved = performance.now();
  };
  const afterPaint = (name) => requestAnimationFrame(() => setTimeout(() => (marks[name] = performance.now()), 0));
  new MutationObserver(() => {
    if (marks.cardsCommitted === undefined && document.querySelector("[data-testid=stream] [data-frag-id]")) {
      marks.cardsCommitted = performance.now();
      afterPaint("painted");
    }
    if (marks.deltaParsed !== undefined && marks.deltaCommitted === undefined && document.body.textContent.includes("（改）")) {
      marks.deltaCommitted = performance.now();
      afterPaint("deltaPainted");
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

async function openStream(fragments, { delta } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  const email = "bench@example.com";
  const snapshot = JSON.stringify(makeSnapshot(fragments));
  await context.addInitScript(
    ([email, snapshot]) => {
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("qlet.token", "bench-token");
      localStorage.setItem("qlet.email", email);
      localStorage.setItem("qlet.cache.v1:" + email, snapshot);
    },
    [email, snapshot],
  );
  await context.addInitScript(probes);
  let syncs = 0;
  await context.route("**/api/**", (route) => {
    const url = new URL(route.request().url());
    const json = (body, status = 200) => route.fulfill({ status, contentType: "application/json", body: JSON.stringify(body) });
    if (url.pathname === "/api/sync") {
      syncs++;
      const puts = syncs > 1 && delta ? delta : [];
      return json({ reset: false, puts, dels: [], rev: 10 + syncs });
    }
    if (url.pathname === "/api/fragments/pending") return json({ fragments: [], reminders: [] });
    if (url.pathname === "/api/app-version") return json({ builtAt: "2026-11-14 20:57" });
    if (url.pathname === "/api/auth/captcha-config") return json({ appId: null });
    return json({ error: "not in the bench" }, 404);
  });
  const page = await context.newPage();
  await page.goto(origin + "/");
  await page.waitForFunction(() => window.__marks.painted !== undefined, null, { timeout: 30000 });
  return { context, page };
}

// The same start with a single fragment, interleaved with the real runs: what a
// loaded machine and the platform's first layout (font set-up) cost by themselves.
const oneFragment = makeFragments(1, 1);
const baseline = [];

const fragments2000 = makeFragments(2000, 40);
const start = [];
const afterStore = [];
const rerender = [];
const snapshotWrite = [];
for (let run = 0; run < RUNS; run++) {
  {
    const { context, page } = await openStream(oneFragment);
    const m = await page.evaluate(() => window.__marks);
    baseline.push(m.painted - m.storeReady);
    await context.close();
  }
  const delta = fragments2000.slice(0, 50).map((f) => ({ ...f, content: f.content + "（改）", formatted: f.formatted && f.formatted + "（改）" }));
  const { context, page } = await openStream(fragments2000, { delta });
  const m = await page.evaluate(() => window.__marks);
  start.push(m.painted);
  if (process.env.DETAIL) console.log(JSON.stringify(m));
  afterStore.push(m.painted - m.storeReady);
  await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
  await page.waitForFunction(() => window.__marks.deltaPainted !== undefined, null, { timeout: 30000 });
  const d = await page.evaluate(() => window.__marks);
  rerender.push(d.deltaPainted - d.deltaParsed);
  if (d.snapshotSaved !== undefined) snapshotWrite.push(d.snapshotSaved - d.deltaParsed);
  await context.close();
}

// A single day of 500 cards, scrolled at 40 px a frame.
const busyDay = makeFragments(500, 500);
const { context, page } = await openStream(busyDay);
const frames = await page.evaluate(async () => {
  const scroller = document.querySelector("[data-scroll=content]");
  const gaps = [];
  let last = performance.now();
  for (let i = 0; i < 240; i++) {
    await new Promise((r) => requestAnimationFrame(r));
    const now = performance.now();
    gaps.push(now - last);
    last = now;
    scroller.scrollTop += 40;
  }
  return gaps.slice(5);
});
await context.close();

const ms = (x) => x.toFixed(1) + " ms";
console.log(`runs: ${RUNS}, 2000 fragments over 50 days`);
console.log(`page start → wide stream painted      median ${ms(median(start))}  (min ${ms(Math.min(...start))}, max ${ms(Math.max(...start))})`);
console.log(`data in store → painted               median ${ms(median(afterStore))}  (target ≤ 100 ms)`);
console.log(`  the same with 1 fragment (baseline)  median ${ms(median(baseline))}; 2000 fragments add ${ms(median(afterStore) - median(baseline))}`);
console.log(`delta of 50 parsed → painted          median ${ms(median(rerender))}  (target ≤ 30 ms)`);
if (snapshotWrite.length) console.log(`  of which merge + snapshot write      median ${ms(median(snapshotWrite))}`);
console.log(`day of 500 cards, scroll frame time   median ${ms(median(frames))}, p95 ${ms(pct(frames, 0.95))}, frames over 50 ms: ${frames.filter((g) => g > 50).length}/${frames.length}`);

await browser.close();
server.close();
