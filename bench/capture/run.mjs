// The capture benchmark: bundles page.tsx with Vite, loads it into headless Chromium and
// prints the medians against their targets. Usage: node bench/capture/run.mjs [--runs N] [--json]
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { bundlePage, openBenchPage } from "../page-bench.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 31;
const TARGETS_MS = { conversionMs: 20, sanitiseMs: 20, recountMs: 1 };

const { browser, page } = await openBenchPage(await bundlePage(join(here, "page.tsx"), "QletCaptureBench"));
try {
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
