// What the in-page benchmarks share: a bench page bundled with Vite (with the
// page's styles when it imports them) and loaded into Debian's headless Chromium.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { chromium } from "playwright-core";

/** Bundles `entry` as one script (it sets its run function on globalThis) and its CSS. */
export async function bundlePage(entry, name) {
  const out = mkdtempSync(join(tmpdir(), "qlet-bench-"));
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
        lib: { entry, formats: ["iife"], name, fileName: () => "bench.js" },
      },
    });
    const css = readdirSync(out).filter((f) => f.endsWith(".css")).map((f) => readFileSync(join(out, f), "utf8")).join("\n");
    return { script: readFileSync(join(out, "bench.js"), "utf8"), css };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

/** A blank page in headless Chromium holding the bundle; close the browser when done. */
export async function openBenchPage({ script, css }, viewport = { width: 1280, height: 900 }) {
  const browser = await chromium.launch({
    executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: process.getuid?.() === 0 ? ["--no-sandbox"] : [],
  });
  try {
    const page = await browser.newPage({ viewport });
    await page.setContent('<!doctype html><meta charset="utf-8"><body></body>');
    if (css) await page.addStyleTag({ content: css });
    await page.addScriptTag({ content: script });
    return { browser, page };
  } catch (error) {
    await browser.close();
    throw error;
  }
}
