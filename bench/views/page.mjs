// The stream benchmarks' harness: the page build from a plain static server,
// Debian's Chromium, the service answered in the bench, and timing probes.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, resolve } from "node:path";
import { chromium } from "playwright-core";
import { makeSnapshot } from "./fixtures.mjs";

const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2", ".woff": "font/woff" };

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
export const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];

// Timing probes installed before the page's script: when the big snapshot text
// has been parsed (the data is then in the store), when cards are committed,
// and when the frame holding them has been painted. Each is also a
// performance mark, so traces can be cut at them, and a console message, so the
// bench learns of it without evaluating anything in the page: Playwright's
// first evaluation compiles its own 25–40 ms script on the page's main thread,
// and polling for a mark put that inside the figures.
function probes() {
  const marks = (window.__marks = {});
  const mark = (name) => {
    marks[name] = performance.now();
    performance.mark("bench:" + name);
    console.debug("bench:mark", name, marks[name]);
  };
  const parse = JSON.parse;
  JSON.parse = function (text, ...rest) {
    const value = parse.call(this, text, ...rest);
    if (typeof text === "string") {
      if (text.includes('"savedAt"') && marks.storeReady === undefined) mark("storeReady");
      if (text.includes('"puts"') && text.includes("（改）")) mark("deltaParsed");
    }
    return value;
  };
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    setItem.call(this, key, value);
    if (key.startsWith("qlet.cache.v1:") && marks.deltaParsed !== undefined && marks.snapshotSaved === undefined) mark("snapshotSaved");
  };
  const afterPaint = (name) => requestAnimationFrame(() => setTimeout(() => mark(name), 0));
  // Only what the mutations brought is read for the changed text: reading the
  // whole page's text on every batch cost the re-render figure a few ms.
  const bringsDelta = (records) =>
    records.some((r) =>
      r.type === "characterData" ? r.target.data.includes("（改）") : [...r.addedNodes].some((n) => n.textContent?.includes("（改）")),
    );
  new MutationObserver((records) => {
    if (marks.cardsCommitted === undefined && document.querySelector(":is([data-testid=stream], [data-testid=narrow-stream]) [data-frag-id]")) {
      mark("cardsCommitted");
      afterPaint("painted");
    }
    if (marks.deltaParsed !== undefined && bringsDelta(records)) {
      // The stream draws the changed cards below the view in a later commit: the last one says when all are drawn.
      if (marks.deltaCommitted !== undefined) mark("deltaLastCommitted");
      else {
        mark("deltaCommitted");
        afterPaint("deltaPainted");
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

/** Serves `dist` and starts Chromium; `openStream` opens a signed-in stream from a snapshot. */
export async function startHarness(dist) {
  const root = resolve(dist);
  const server = createServer(async (req, res) => {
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
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const origin = `http://127.0.0.1:${server.address().port}`;

  const args = ["--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({ executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium", headless: true, args });

  /**
   * `beforeLoad(page)` runs once the page exists, before navigation (e.g. to start a trace);
   * `answers` maps further service paths to their JSON bodies; `snapshot` adds to the stored snapshot.
   */
  async function openStream(fragments, { delta, beforeLoad, viewport, answers = {}, snapshot: extra = {} } = {}) {
    const context = await browser.newContext({ viewport: viewport ?? { width: 1280, height: 860 } });
    const email = "bench@example.com";
    const snapshot = JSON.stringify({ ...makeSnapshot(fragments), ...extra });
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
      if (url.pathname in answers) return json(answers[url.pathname]);
      return json({ error: "not in the bench" }, 404);
    });
    const page = await context.newPage();
    const marks = {};
    const waiting = [];
    page.on("console", (message) => {
      const [kind, name, at] = message.text().split(" ");
      if (message.type() !== "debug" || kind !== "bench:mark") return;
      marks[name] = Number(at);
      for (const w of waiting.filter((w) => w.name === name)) w.resolve(marks);
    });
    /** Resolves with the marks so far once the page has set `name`. */
    const waitForMark = (name, timeout = 30000) =>
      name in marks
        ? Promise.resolve(marks)
        : new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error(`no ${name} mark within ${timeout} ms`)), timeout);
            waiting.push({ name, resolve: (m) => (clearTimeout(timer), resolve(m)) });
          });
    await beforeLoad?.(page);
    await page.goto(origin + "/", { waitUntil: "commit" });
    await waitForMark("painted");
    return { context, page, waitForMark, marks: async () => ({ ...marks }) };
  }

  async function close() {
    await browser.close();
    server.close();
  }
  return { openStream, close };
}
