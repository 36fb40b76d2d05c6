// The main window's start: after what both windows do (boot.ts), the host's
// events, the snapshot or a full refresh, the views, the scheduler.

import { removeBootIndicator, startPage } from "./boot";
import { installHostEventListener } from "./host-listener";
import { storedToken } from "./service";
import { hydrateSnapshot } from "./snapshot";
import { fullRefresh, scheduler } from "./sync";

export const RETRY_AFTER_FAILED_BOOT_MS = 5000;

export async function bootMainWindow(render: () => void): Promise<void> {
  startPage("main");
  installHostEventListener();
  if (storedToken() && hydrateSnapshot()) {
    render();
    removeBootIndicator();
    scheduler.start();
    return;
  }
  const result = await fullRefresh();
  render();
  removeBootIndicator();
  if (!result.live && !result.authExpired && storedToken()) scheduler.start(RETRY_AFTER_FAILED_BOOT_MS);
}
