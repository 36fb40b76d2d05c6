// The main window's start: after what both windows do (boot.ts), the host's
// events, the snapshot or a full refresh, the views, the scheduler.

import { removeBootIndicator, startPage } from "./boot";
import { emit, hasHostBridge } from "./host";
import { installHostEventListener } from "./host-listener";
import { HostEvent } from "./protocol";
import { storedToken } from "./service";
import { hydrateSnapshot } from "./snapshot";
import { fullRefresh, scheduler } from "./sync";

export const RETRY_AFTER_FAILED_BOOT_MS = 5000;
/** Set when the main window's first frame has been painted. */
export const MAIN_DRAWN_MARK = "qlet:main-drawn";

/**
 * The main window's first frame is on screen: the host loads the capture window's page only
 * now, so the two pages do not share the web process's main thread while this one starts.
 */
export function announceMainDrawn(): void {
  performance.mark(MAIN_DRAWN_MARK);
  if (hasHostBridge()) void emit(HostEvent.mainDrawn);
}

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
