// The page's start: both windows get the device id, the sync triggers and
// the error overlay; only the main window hydrates, refreshes and sends.

import { installErrorOverlay } from "./error-overlay";
import { installHostEventListener } from "./host-listener";
import { ensureDeviceId, storedToken } from "./service";
import { hydrateSnapshot } from "./snapshot";
import { fullRefresh, scheduler } from "./sync";

export interface Roots {
  renderCapture(): void;
  renderApp(): void;
}

export const RETRY_AFTER_FAILED_BOOT_MS = 5000;

export function isCaptureWindow(search = location.search): boolean {
  return new URLSearchParams(search).has("capture");
}

function removeBootIndicator(): void {
  document.getElementById("boot")?.remove();
}

export async function bootPage(roots: Roots): Promise<void> {
  ensureDeviceId();
  const capture = isCaptureWindow();
  scheduler.installTriggers(capture ? "capture" : "main");
  installErrorOverlay();

  if (capture) {
    roots.renderCapture();
    removeBootIndicator();
    return;
  }

  installHostEventListener();
  if (storedToken() && hydrateSnapshot()) {
    roots.renderApp();
    removeBootIndicator();
    scheduler.start();
    return;
  }
  const result = await fullRefresh();
  roots.renderApp();
  removeBootIndicator();
  if (!result.live && !result.authExpired && storedToken()) scheduler.start(RETRY_AFTER_FAILED_BOOT_MS);
}
