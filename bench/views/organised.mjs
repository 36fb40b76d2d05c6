// The topics, folders and entities screens in headless Chromium: bundles
// organised-page.tsx with the page's styles and prints the median draw times.
// Usage: node bench/views/organised.mjs [--runs N]
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const argv = process.argv.slice(2);
const runs = Number(argv[argv.indexOf("--runs") + 1]) || 21;
const TARGET_MS = 16;

async function bundle() {
  const out = mkdtempSync(join(tmpdir(), "qlet-organised-bench-"));
  try {
    await build({
      configFile: false,
      logLevel: "warn",
      plugins: [react(), tailwindcss()],
      define: {
        "process.env.NODE_ENV": '"production"',
        __QLET_SERVICE_BASE_URL__: '""',
        __QLET_CAPTCHA_SCRIPT_URL__: '""',
        __QLET_BUILT_AT__: '""',
      },
      build: {
        outDir: out,
        emptyOutDir: true,
        cssCodeSplit: false,
        lib: { entry: join(here, "organised-page.tsx"), formats: ["iife"], name: "QletOrganisedBench", fileName: () => "bench.js" },
      },
    });
    const css = readdirSync(out).filter((f) => f.endsWith(".css")).map((f) => readFileSync(join(out, f), "utf8")).join("\n");
    return { script: readFileSync(join(out, "bench.js"), "utf8"), css };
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
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.setContent('<!doctype html><meta charset="utf-8"><body></body>');
  await page.addStyleTag({ content: css });
  await page.addScriptTag({ content: script });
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
