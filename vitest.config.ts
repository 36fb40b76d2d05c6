import { defineConfig, mergeConfig } from "vitest/config";
import { playwright } from "@vitest/browser-playwright";
import viteConfig from "./vite.config";

// Three suites: page logic under jsdom, editing/paste/layout in real Chromium,
// and user journeys that drive Chromium against the reference service.
const chromiumArgs = process.getuid?.() === 0 ? ["--no-sandbox"] : [];

export default mergeConfig(
  viteConfig,
  defineConfig({
    root: ".",
    test: {
      projects: [
        {
          extends: true,
          test: {
            name: "unit",
            root: ".",
            environment: "jsdom",
            // Room for a whole-shell render on a busy machine; idle runs take a fraction.
            testTimeout: 15000,
            include: ["ui/**/*.test.{ts,tsx}"],
            exclude: ["ui/**/*.browser.test.{ts,tsx}", "**/node_modules/**"],
            setupFiles: ["ui/test-setup.ts"],
          },
        },
        {
          extends: true,
          // Found on first import otherwise, which makes Vite reload the page under a running test.
          optimizeDeps: { include: ["motion/react"] },
          test: {
            name: "browser",
            root: ".",
            testTimeout: 15000,
            include: ["ui/**/*.browser.test.{ts,tsx}"],
            browser: {
              enabled: true,
              headless: true,
              provider: playwright({
                launchOptions: {
                  executablePath: process.env.QLET_CHROMIUM ?? "/usr/bin/chromium",
                  args: chromiumArgs,
                },
              }),
              instances: [{ browser: "chromium" }],
            },
          },
        },
        {
          test: {
            name: "e2e",
            root: ".",
            environment: "node",
            include: ["tests/e2e/**/*.test.ts"],
            testTimeout: 60000,
            hookTimeout: 60000,
            fileParallelism: false,
          },
        },
      ],
    },
  }),
);
