// The page's start: both windows get the device id, the sync triggers and
// the error overlay; only the main window hydrates, refreshes and sends
// (main-boot.ts, which the capture window never loads).

import { installErrorOverlay } from "./error-overlay";
import { ensureDeviceId } from "./service";
import { scheduler } from "./sync";

export function startPage(kind: "main" | "capture"): void {
  ensureDeviceId();
  scheduler.installTriggers(kind);
  installErrorOverlay();
}

export function removeBootIndicator(): void {
  document.getElementById("boot")?.remove();
}

export function bootCaptureWindow(render: () => void): void {
  startPage("capture");
  render();
  removeBootIndicator();
}
