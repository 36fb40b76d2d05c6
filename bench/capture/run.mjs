// The capture benchmark: bundles page.tsx with Vite, loads it into headless Chromium and
// prints the medians against their targets. Usage: node bench/capture/run.mjs [--runs N] [--json]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 31;
const TARGETS_MS = { conversionMs: 20, sanitiseMs: 20, recountMs: 1 };

async function bundle() {
  const out = mkdtempSync(join(tmpdir(), "qlet-capture-bench-"));
  try {
    await build({
      configFile: false,
      logLevel: "warn",
      plugins: [react()],
      define: { "process.env.NODE_ENV": '"production"' },
      build: {
        outDir: out,
        emptyOutDir: true,
        lib: { entry: join(here, "page.tsx"), formats: ["iife"], name: "QletCaptureBench", fileName: () => "bench.js" },
      },
    });
    return readFileSync(join(out, "bench.js"), "utf8");
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const script = await bundle();
const browser = await chromium.launch({
  executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: process.getuid?.() === 0 ? ["--no-sandbox"] : [],
});
try {
  const page = await browser.newPage();
  await page.setContent('<!doctype html><meta charset="utf-8"><body></body>');
  await page.addScriptTag({ content: script });
  const r = await page.evaluate((n) => globalThis.runCaptureBench(n), runs);
  if (argv.includes("--json")) {
    console.log(JSON.stringify(r, null, 2));
  } else {
    const verdict = (key) => (key in TARGETS_MS ? `target ≤ ${TARGETS_MS[key]} ms  ${r[key] <= TARGETS_MS[key] ? "ok" : "MISSED"}` : "");
    const row = (label, key) => console.log(`${label.padEnd(44)} ${r[key].toFixed(3).padStart(7)} ms   ${verdict(key)}`);
    console.log(`pasted document ${(r.documentBytes / 1024).toFixed(0)} KB → ${r.storedChars} stored characters; median of ${r.runs} runs; timer step ${r.timerStepMs.toFixed(3)} ms`);
    row("htmlToFragmentText, 200 KB document", "conversionMs");
    row("sanitizePastedHtml, 200 KB document", "sanitiseMs");
    row(`recount per input, ${r.chars}-character note`, "recountMs");
    row("   whole keystroke (edit + input + recount)", "keystrokeMs");
  }
} finally {
  await browser.close();
}
