// One service and one browser per test file, stopped afterwards.

import type { Browser } from "playwright-core";
import { launchChromium } from "./browser";
import { startServer, type RunningServer, type ServerOptions } from "./server";

export interface Stack {
  server: RunningServer;
  browser: Browser | null;
  stop(): Promise<void>;
}

/** Starts the service, and Chromium unless `browser` is false. */
export async function startStack(options: ServerOptions & { browser?: boolean } = {}): Promise<Stack> {
  const server = await startServer(options);
  let browser: Browser | null = null;
  try {
    if (options.browser !== false) browser = await launchChromium();
  } catch (error) {
    await server.stop();
    throw error;
  }
  return {
    server,
    browser,
    async stop() {
      await browser?.close().catch(() => {});
      await server.stop();
    },
  };
}
