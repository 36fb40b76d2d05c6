// The detail benchmark: bundles page.tsx with Vite, loads it into headless Chromium and
// prints the medians against one frame. Usage: node bench/detail/run.mjs [--runs N] [--json]
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 31;
const FRAME_MS = 16;

async function bundle() {
  const out = mkdtempSync(join(tmpdir(), "qlet-detail-bench-"));
  try {
    await build({
      configFile: false,
      logLevel: "warn",
      plugins: [react(), tailwindcss()],
      define: { "process.env.NODE_ENV": '"production"' },
      build: {
        outDir: out,
        emptyOutDir: true,
        cssCodeSplit: false,
        lib: { entry: join(here, "page.tsx"), formats: ["iife"], name: "QletDetailBench", fileName: () => "bench.js", cssFileName: "bench" },
      },
    });
    return { script: readFileSync(join(out, "bench.js"), "utf8"), css: readFileSync(join(out, "bench.css"), "utf8") };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const { script, css } = await bundle();
const browser = await chromium.launch({
  executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: process.getuid?.() === 0 ? ["--no-sandbox"] : [],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.setContent('<!doctype html><meta charset="utf-8"><body></body>');
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
  const r = await page.evaluate((n) => globalThis.runDetailBench(n), runs);
  if (argv.includes("--json")) {
    console.log(JSON.stringify({ ...r, loadavg: loadavg() }, null, 2));
  } else {
    const row = (label, key, target = true) =>
      console.log(`${label.padEnd(58)} ${r[key].toFixed(2).padStart(7)} ms   ${target ? `one frame ≤ ${FRAME_MS} ms  ${r[key] <= FRAME_MS ? "ok" : "MISSED"}` : ""}`);
    console.log(`median of ${r.runs} runs; load average ${loadavg().map((x) => x.toFixed(2)).join(" ")}`);
    row("open the wide sheet, 2,000 fragments: render + layout", "openWorkMs");
    row("   of which merge group + related fragments", "deriveMs", false);
    row("   render → next frame painted", "openMs", false);
    row("   a trivial render → next frame painted (baseline)", "baselineMs", false);
    row("comb: segments of 20,000 characters, 200 piles", "segmentsMs");
    row(`comb: that text drawn (${r.drawnSegments} segments): render + layout`, "combWorkMs");
    row("   of which the render alone", "combReactMs", false);
    row("   render → next frame painted", "combDrawMs", false);
    row("   the same text without piles: render + layout (baseline)", "plainWorkMs", false);
  }
} finally {
  await browser.close();
}
