// The main window's listener for captures and the moments to send them.

import { listen, hasHostBridge } from "./host";
import { onPageEvent } from "./page-events";
import { HostEvent, PageEvent } from "./protocol";
import { flushOutbox, queueCaptureEvent, queueJournaled, queueLeftHandovers, reconcileOutbox } from "./outbox";
import { watchPass } from "./processing";
import { publish } from "./sync-status";

export const FLUSH_EVERY_MS = 60000;

/** Installed once per main window, before the first hydrate; returns its removal. */
export function installHostEventListener(): () => void {
  const removals: (() => void)[] = [];
  if (hasHostBridge()) {
    let unlisten: (() => void) | null = null;
    let removed = false;
    void listen(HostEvent.captured, ({ payload }) => queueCaptureEvent(payload)).then((off) => {
      if (removed) off();
      else unlisten = off;
    });
    removals.push(() => {
      removed = true;
      unlisten?.();
    });
  }
  removals.push(
    onPageEvent(PageEvent.hydrated, () => {
      reconcileOutbox();
      publish({ kind: "ok" });
      void flushOutbox();
      void watchPass();
    }),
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
