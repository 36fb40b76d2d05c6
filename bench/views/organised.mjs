// The topics, folders and entities screens in headless Chromium: bundles
// organised-page.tsx with the page's styles and prints the median draw times.
// Usage: node bench/views/organised.mjs [--runs N]
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { bundlePage, openBenchPage } from "../page-bench.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 21;
const TARGET_MS = 16;

const { browser, page } = await openBenchPage(await bundlePage(join(here, "organised-page.tsx"), "QletOrganisedBench"));
try {
  const r = await page.evaluate((n) => globalThis.runOrganisedBench(n), runs);
  const ms = (x) => x.toFixed(1).padStart(6) + " ms";
  const verdict = (x) => (x <= TARGET_MS ? "ok" : "over");
  console.log(`2,000 fragments, 60 topics, 4 drawers with 20 compartments, 40 entities with histories; medians of ${runs} runs; target ≤ ${TARGET_MS} ms`);
  console.log(`${"screen".padEnd(10)} ${"first draw".padStart(16)} ${"broadcast redraw".padStart(22)} ${"after a choice".padStart(20)} ${"empty store (anchor)".padStart(22)}`);
  for (const [name, f] of Object.entries(r))
    console.log(
      `${name.padEnd(10)} ${ms(f.draw)} ${verdict(f.draw).padStart(4)} ${ms(f.redraw).padStart(16)} ${verdict(f.redraw).padStart(4)} ` +
        `${ms(f.choice).padStart(14)} ${verdict(f.choice).padStart(4)} ${ms(f.anchor).padStart(14)} (draw ${(f.draw / f.anchor).toFixed(1)}×)`,
    );
} finally {
  await browser.close();
}
