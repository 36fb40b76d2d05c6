import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { stampOf } from "./ui/data/build-stamp";

// Build-time settings; CMake passes the same values to the host.
// An empty base URL means "the page's own origin".
const serviceBaseUrl = process.env.QLET_SERVICE_BASE_URL ?? "http://127.0.0.1:47780";
const captchaScriptUrl = process.env.QLET_CAPTCHA_SCRIPT_URL ?? "";

const builtAt = new Date();
// The page shows its build as local "YYYY-MM-DD HH:mm" and compares it with the
// service's /api/app-version; the reference service reads this file to announce
// the build it serves (quillet-server --ui / --client-built-at).
const buildStamp = stampOf(builtAt);
const buildStampFile: Plugin = {
  name: "quillet-build-stamp",
  generateBundle() {
    this.emitFile({ type: "asset", fileName: "build-stamp.json", source: JSON.stringify({ builtAt: buildStamp }) });
  },
};

export default defineConfig({
  root: "ui",
  base: "/",
  plugins: [react(), tailwindcss(), buildStampFile],
  define: {
    __QLET_SERVICE_BASE_URL__: JSON.stringify(serviceBaseUrl),
    __QLET_CAPTCHA_SCRIPT_URL__: JSON.stringify(captchaScriptUrl),
    __QLET_BUILT_AT__: JSON.stringify(builtAt.toISOString()),
  },
  build: {
    outDir: process.env.QLET_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
  },
});
