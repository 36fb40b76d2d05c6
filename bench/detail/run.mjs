// The detail benchmark: bundles page.tsx with Vite, loads it into headless Chromium and
// prints the medians against one frame. Usage: node bench/detail/run.mjs [--runs N] [--json]
import { loadavg } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { bundlePage, openBenchPage } from "../page-bench.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 31;
const FRAME_MS = 16;

const { browser, page } = await openBenchPage(await bundlePage(join(here, "page.tsx"), "QletDetailBench"), { width: 1280, height: 860 });
try {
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
