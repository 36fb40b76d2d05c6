// Keeps the host's global shortcut in step with the stored combination: once when the main
// window's interface starts, and again after every change made by the recorder.
import { emit, hasHostBridge } from "../data/host";
import { watchHotkeyStatus } from "../data/hotkey-status";
import { onPageEvent } from "../data/page-events";
import { HostEvent, PageEvent } from "../data/protocol";
import { readHotkey } from "../shared/hotkey";

/** Returns the function that stops the relay; does nothing without the host bridge. */
export function startHotkeyRelay(): () => void {
  if (!hasHostBridge()) return () => {};
  watchHotkeyStatus();
  const send = () => void emit(HostEvent.hotkeyChanged, readHotkey());
  send();
  return onPageEvent(PageEvent.hotkeyChanged, send);
}
