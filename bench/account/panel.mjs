// The account panel's first paint after its data arrives, in headless Chromium
// against the page build, with the service answered in the bench.
// Usage: node bench/account/panel.mjs [page build dir] (default build/ui-web); RUNS=N.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, resolve } from "node:path";
import { chromium } from "playwright-core";

const RUNS = Number(process.env.RUNS ?? 15);
const root = resolve(process.argv[2] ?? "build/ui-web");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff" };
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const files = createServer(async (req, res) => {
  const pathname = new URL(req.url, "http://x").pathname;
  const path = pathname === "/" ? "/index.html" : pathname;
  try {
    const body = await readFile(join(root, path));
    res.writeHead(200, { "content-type": TYPES[extname(path)] ?? "application/octet-stream" });
    res.end(body);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((r) => files.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${files.address().port}`;

const me = {
  userId: "u-bench",
  createdAt: "2025-03-09T04:00:00.000Z",
  fragmentCount: 12480,
  hasPassword: true,
  idents: [
    { kind: "phone", value: "13800138000", masked: "138****8000" },
    { kind: "email", value: "bench@example.com", masked: "b***@example.com" },
  ],
};
const sessions = Array.from({ length: 8 }, (_, i) => ({
  id: "s" + i,
  deviceName: i ? "Web" : "Linux",
  lastSeenAt: new Date(Date.now() - i * 86400_000).toISOString(),
  current: i === 0,
}));

// Marks when the later of the two answers has been read (the data is in) and
// the frame after the panel's cards were committed.
function probes() {
  const marks = (window.__marks = {});
  let answers = 0;
  const text = Response.prototype.text;
  Response.prototype.text = async function () {
    const body = await text.call(this);
    if (/\/api\/me(\/sessions)?$/.test(new URL(this.url).pathname) && ++answers === 2) {
      marks.dataIn = performance.now();
      // Frames that begin after the data is in, up to the one that paints the panel.
      marks.frames = 0;
      const tick = () => {
        marks.frames++;
        if (marks.committed === undefined) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    }
    return body;
  };
  new MutationObserver(() => {
    if (marks.dataIn !== undefined && marks.committed === undefined && document.querySelector("[aria-label=我的账号]")) {
      marks.committed = performance.now();
      requestAnimationFrame(() => setTimeout(() => (marks.painted = performance.now()), 0));
    }
  }).observe(document, { subtree: true, childList: true });
}

const args = ["--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({ executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium", headless: true, args });

const figures = { committed: [], painted: [], frame: [], frames: [] };
for (let run = 0; run < RUNS; run++) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  await context.addInitScript(() => {
    localStorage.setItem("qlet.token", "tok-bench");
    localStorage.setItem("qlet.email", "bench@example.com");
  });
  await context.addInitScript(probes);
  await context.route(`${origin}/api/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    const json = (body) => route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify(body) });
    if (path === "/api/me") return json(me);
    if (path === "/api/me/sessions") return json(sessions);
    if (path === "/api/me/settings") return json({ clipboard: "confirm", deliveryTime: "周一 08:00", moodCover: true });
    if (path === "/api/usage") return json({ period: "2026-12", byTask: [], limit: 30, throttled: false, lastBatchLog: "" });
    if (path === "/api/insights") return json({ enabled: false, items: [] });
    if (path === "/api/digests/subscription") return json({ enabled: true });
    if (path === "/api/sync") return route.fulfill({ status: 404, body: "{}" });
    if (["/api/auth/captcha-config", "/api/app-version"].includes(path)) return json({});
    return json([]);
  });
  const page = await context.newPage();
  await page.goto(origin + "/");
  await page.getByRole("navigation", { name: "导航" }).getByRole("button", { name: "设置" }).click();
  await page.getByRole("group", { name: "账号与安全" }).getByRole("button", { name: "打开" }).click();
  await page.waitForFunction(() => window.__marks.painted !== undefined, null, { timeout: 30000 });
  const m = await page.evaluate(() => window.__marks);
  figures.committed.push(m.committed - m.dataIn);
  figures.painted.push(m.painted - m.dataIn);
  figures.frames.push(m.frames);
  // The machine's frame interval at the same moment, for scale.
  figures.frame.push(
    await page.evaluate(async () => {
      const t0 = await new Promise((r) => requestAnimationFrame(r));
      const t1 = await new Promise((r) => requestAnimationFrame(r));
      return t1 - t0;
    }),
  );
  await context.close();
}
await browser.close();
files.close();

const ms = (x) => x.toFixed(1) + " ms";
console.log(`runs: ${RUNS}, account with 2 identities and 8 devices`);
console.log(`data in → panel committed   median ${ms(median(figures.committed))}  (max ${ms(Math.max(...figures.committed))})`);
console.log(`data in → painted frame     median ${ms(median(figures.painted))}  (max ${ms(Math.max(...figures.painted))})`);
console.log(`frame interval, same runs   median ${ms(median(figures.frame))}`);
const within = figures.frames.filter((f) => f <= 1).length;
console.log(`painted in the first frame after the data: ${within}/${RUNS} runs (frames: ${figures.frames.join(" ")})`);
