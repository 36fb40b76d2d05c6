// Builds the in-page benchmark, serves it on loopback and runs it in
// headless Chromium, or with --webkit in WebKitGTK (the desktop host's engine,
// under xvfb-run). Usage: node bench/data/run.mjs [--runs N] [--json] [--webkit]
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const runs = Number(args[args.indexOf("--runs") + 1]) || 25;
const asJson = args.includes("--json");
const webkit = args.includes("--webkit");

// Chromium's local storage quota per origin, in UTF-16 code units.
const QUOTA_UNITS = 5 * 1024 * 1024;
// WebKit's, in bytes: one per Latin-1 character, two otherwise.
const WEBKIT_QUOTA_BYTES = 5 * 1024 * 1024;
const TARGETS = { deltaOverExistingMs: 10, saveMs: 20, hydrateMs: 15, searchMedianMs: 2 };

const out = mkdtempSync(join(tmpdir(), "qlet-bench-"));
await build({
  configFile: false,
  logLevel: "warn",
  define: { "process.env.NODE_ENV": '"production"' },
  build: {
    outDir: out,
    emptyOutDir: true,
    lib: { entry: join(here, "page.ts"), formats: ["iife"], name: "QletBench", fileName: () => "bench.js" },
  },
});
const script = readFileSync(join(out, "bench.js"));
rmSync(out, { recursive: true, force: true });

const server = createServer((req, res) => {
  if (req.url === "/bench.js") {
    res.writeHead(200, { "content-type": "text/javascript" });
    res.end(script);
  } else {
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end('<!doctype html><meta charset="utf-8"><script src="/bench.js"></script>');
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

async function inChromium() {
  const browser = await chromium.launch({
    executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1", ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    return await page.evaluate((n) => globalThis.runBench(n), runs);
  } finally {
    await browser.close();
  }
}

async function inWebKit() {
  const { execFile } = await import("node:child_process");
  const text = await new Promise((resolve, reject) =>
    execFile("xvfb-run", ["-a", "/usr/bin/python3", join(here, "webkit.py"), url, String(runs)], { timeout: 300000 }, (error, stdout, stderr) =>
      error ? reject(new Error(stderr || error.message)) : resolve(stdout),
    ),
  );
  return JSON.parse(text.trim().split("\n").pop());
}

function report(result) {
  result.engine = webkit ? "WebKitGTK" : "Chromium";
  result.snapshotQuotaShare = result.snapshotUnits / QUOTA_UNITS;
  if (asJson) {
    console.log(JSON.stringify(result, null, 2));
    return;
  }
  const row = (name, ms, target) =>
    console.log(`${name.padEnd(34)} ${ms.toFixed(2).padStart(8)} ms${target ? `   target ≤ ${target} ms ${ms <= target ? "ok" : "MISSED"}` : ""}`);
  console.log(`${result.engine}: ${result.fragments} fragments, median of ${result.runs} runs, timer step ${result.timerResolutionMs.toFixed(3)} ms`);
  row("delta of 2,000 puts (over the same)", result.deltaOverExistingMs, TARGETS.deltaOverExistingMs);
  row("delta of 2,000 puts (into empty)", result.deltaIntoEmptyMs);
  row("snapshot save", result.saveMs, TARGETS.saveMs);
  row("   of which JSON.stringify", result.saveStringifyMs);
  row("   of which localStorage.setItem", result.saveStorageWriteMs);
  row("snapshot hydrate", result.hydrateMs, TARGETS.hydrateMs);
  row("   of which localStorage.getItem", result.hydrateStorageReadMs);
  row("   of which JSON.parse", result.hydrateParseMs);
  row("searchFragments (median of queries)", result.searchMedianMs, TARGETS.searchMedianMs);
  for (const [q, s] of Object.entries(result.searchMs)) console.log(`   ${q.padEnd(8)} ${s.ms.toFixed(3)} ms  ${s.hits} hits`);
  console.log(`snapshot size ${result.snapshotUnits.toLocaleString("en")} UTF-16 units = ${(result.snapshotQuotaShare * 100).toFixed(1)} % of Chromium's ${QUOTA_UNITS.toLocaleString("en")}`);
  console.log(`   as WebKit counts it ${result.snapshotWebKitBytes.toLocaleString("en")} bytes = ${((result.snapshotWebKitBytes / WEBKIT_QUOTA_BYTES) * 100).toFixed(1)} % of WebKit's ${WEBKIT_QUOTA_BYTES.toLocaleString("en")}`);
}

try {
  report(webkit ? await inWebKit() : await inChromium());
} finally {
  server.close();
}
