// What the host said about the last combination it was asked to register ("qlet:hotkey-status"),
// kept for the recorder row, which may be drawn long after the main window sent the stored
// combination at start.

import { hasHostBridge, listen } from "./host";
import { HostEvent } from "./protocol";

export type HotkeyService = "x11" | "xwayland" | "portal";

export interface HotkeyStatus {
  text: string;
  ok: boolean;
  reason: "taken" | "no-key" | "declined" | "other" | "";
  active: string | null;
  /** Which system service carries the shortcut; missing from an older host. */
  service?: HotkeyService;
  /** The desktop has not answered yet (the portal may be asking the user). */
  pending?: boolean;
  /** The keys as the desktop shows them, when it says. */
  trigger?: string;
}

let last: HotkeyStatus | null = null;
let watching = false;
const listeners = new Set<(status: HotkeyStatus) => void>();

function valid(payload: unknown): HotkeyStatus | null {
  const p = payload as Partial<HotkeyStatus> | null;
  if (!p || typeof p !== "object" || typeof p.text !== "string" || typeof p.ok !== "boolean") return null;
  const reason =
    p.reason === "taken" || p.reason === "no-key" || p.reason === "declined" || p.reason === "other" ? p.reason : "";
  const service = p.service === "x11" || p.service === "xwayland" || p.service === "portal" ? p.service : undefined;
  return {
    text: p.text,
    ok: p.ok,
    reason,
    active: typeof p.active === "string" ? p.active : null,
    service,
    pending: p.pending === true,
    trigger: typeof p.trigger === "string" ? p.trigger : "",
  };
}

/** Starts listening (once per page); call before the first combination is sent to the host. */
export function watchHotkeyStatus(): void {
  if (watching || !hasHostBridge()) return;
  watching = true;
  void listen(HostEvent.hotkeyStatus, ({ payload }) => {
    const status = valid(payload);
    if (!status) return;
    last = status;
    for (const listener of [...listeners]) listener(status);
  });
}

export function lastHotkeyStatus(): HotkeyStatus | null {
  return last;
}

export function onHotkeyStatus(listener: (status: HotkeyStatus) => void): () => void {
  watchHotkeyStatus();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
