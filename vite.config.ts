import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";

// Build-time settings; CMake passes the same values to the host.
// An empty base URL means "the page's own origin".
const serviceBaseUrl = process.env.QLET_SERVICE_BASE_URL ?? "http://127.0.0.1:47780";
const captchaScriptUrl = process.env.QLET_CAPTCHA_SCRIPT_URL ?? "";

export default defineConfig({
  root: "ui",
  base: "/",
  plugins: [react(), tailwindcss()],
  define: {
    __QLET_SERVICE_BASE_URL__: JSON.stringify(serviceBaseUrl),
    __QLET_CAPTCHA_SCRIPT_URL__: JSON.stringify(captchaScriptUrl),
    __QLET_BUILT_AT__: JSON.stringify(new Date().toISOString()),
  },
  build: {
    outDir: process.env.QLET_UI_OUT_DIR ?? "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
  },
});
