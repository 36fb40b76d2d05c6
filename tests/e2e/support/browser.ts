// Headless Chromium (Debian's) through playwright-core, kept off every
// network but loopback.

import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import type { SignedIn } from "./auth";

export const CHROMIUM = process.env.QLET_CHROMIUM ?? "/usr/bin/chromium";

export function launchChromium(): Promise<Browser> {
  const args = ["--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

export interface OpenOptions {
  /** Stored in the page's local storage before its script runs. */
  signedIn?: SignedIn;
  /** Further local storage values to seed. */
  storage?: Record<string, string>;
  viewport?: { width: number; height: number };
  /** Runs on the new context before the page opens, e.g. to install a fake clock. */
  prepare?: (context: BrowserContext) => Promise<void>;
  /** The page's time zone, e.g. the service's own for week keys that agree. */
  timezoneId?: string;
  /** Granted to the page's origin, e.g. "clipboard-read". */
  permissions?: string[];
}

/**
 * A new context (its own local storage) and a page at the address. Uncaught
 * page errors are collected in `errors` so a test can assert there were none.
 */
export async function openPage(
  browser: Browser,
  url: string,
  options: OpenOptions = {},
): Promise<{ context: BrowserContext; page: Page; errors: string[] }> {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1080, height: 780 },
    timezoneId: options.timezoneId,
    permissions: options.permissions,
  });
  const seed: Record<string, string> = { ...(options.storage ?? {}) };
  if (options.signedIn) {
    seed["qlet.token"] = options.signedIn.token;
    seed["qlet.email"] = options.signedIn.identifier;
  }
  if (Object.keys(seed).length) {
    // Only on the first load of the context: a reload keeps what the page changed.
    await context.addInitScript((values: Record<string, string>) => {
      if (!location.protocol.startsWith("http") || sessionStorage.getItem("qlet-e2e-seeded")) return;
      sessionStorage.setItem("qlet-e2e-seeded", "1");
      for (const [k, v] of Object.entries(values)) localStorage.setItem(k, v);
    }, seed);
  }
  await options.prepare?.(context);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(url);
  return { context, page, errors };
}
