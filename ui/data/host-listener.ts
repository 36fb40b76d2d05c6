// The main window's listener for captures and the moments to send them.

import { whenIdleAfterPaint } from "./after-paint";
import { loadCaptureSwitches } from "./capture-settings";
import { emit, listen, hasHostBridge } from "./host";
import { onPageEvent } from "./page-events";
import { HostEvent, PageEvent } from "./protocol";
import {
  createCapture,
  flushOutbox,
  queueCaptureEvent,
  queueJournaled,
  queueLeftHandovers,
  reconcileOutbox,
  unsentTotal,
} from "./outbox";
import { watchPass } from "./processing";
import { publish, subscribe } from "./sync-status";

export const FLUSH_EVERY_MS = 60000;
/** How long sending and polling may wait after a merge for the page to be idle. */
export const KICK_WAIT_MS = 200;

/** Installed once per main window, before the first hydrate; returns its removal. */
export function installHostEventListener(): () => void {
  const removals: (() => void)[] = [];
  if (hasHostBridge()) {
    const hear = <T>(event: string, handler: (payload: T) => void) => {
      let unlisten: (() => void) | null = null;
      let removed = false;
      void listen<T>(event, ({ payload }) => handler(payload)).then((off) => {
        if (removed) off();
        else unlisten = off;
      });
      removals.push(() => {
        removed = true;
        unlisten?.();
      });
    };
    hear(HostEvent.captured, queueCaptureEvent);
    // A copy the host let through its sensitive filter, captured at once or taken from the tray.
    hear<{ text?: unknown; sourceApp?: unknown }>(HostEvent.clipboardCapture, (payload) => {
      if (typeof payload?.text !== "string") return;
      const sourceApp = typeof payload.sourceApp === "string" && payload.sourceApp ? payload.sourceApp : undefined;
      createCapture(payload.text, [], { channel: "clipboard", sourceApp });
    });
    void loadCaptureSwitches();
    // The tray shows how many captures the service does not have yet; every change of the
    // outbox is published, so the count follows the broadcast.
    let told = -1;
    const tell = () => {
      const n = unsentTotal();
      if (n === told) return;
      told = n;
      void emit(HostEvent.unsentCount, n);
    };
    removals.push(subscribe(tell));
    tell();
  }
  // The merge is matched and published at once; sending and polling wait for
  // the frame that shows it. Merges meanwhile share one kick.
  let cancelKick: (() => void) | null = null;
  const kick = () => {
    cancelKick = null;
    void flushOutbox();
    void watchPass();
  };
  removals.push(
    onPageEvent(PageEvent.hydrated, () => {
      reconcileOutbox();
      publish({ kind: "ok" });
      cancelKick ??= whenIdleAfterPaint(kick, KICK_WAIT_MS);
    }),
    () => cancelKick?.(),
  );
  const online = () => void flushOutbox();
  window.addEventListener("online", online);
  removals.push(() => window.removeEventListener("online", online));
  const timer = setInterval(() => void flushOutbox(), FLUSH_EVERY_MS);
  removals.push(() => clearInterval(timer));

  queueLeftHandovers();
  reconcileOutbox();
  void queueJournaled();
  return () => removals.forEach((remove) => remove());
}
