// How a capture leaves the capture page. With the host it is kept under its own key until the
// main window has queued it (a main page that is reloading picks it up when it is back), then
// announced to every window; without the host it stays an in-page event.
import { emit, hasHostBridge } from "../data/host";
import { makeClientId } from "../data/client-id";
import { writeHandover } from "../data/handover";
import { dispatchPageEvent } from "../data/page-events";
import { HostEvent, PageEvent } from "../data/protocol";
import type { SendPayload } from "../shared/composer/Composer";

export function handOverCapture({ text, mediaIds }: SendPayload): void {
  if (!hasHostBridge()) {
    dispatchPageEvent(PageEvent.capture, { text, mediaIds });
    return;
  }
  const clientId = makeClientId();
  writeHandover({ clientId, text, mediaIds, createdAt: new Date().toISOString() });
  void emit(HostEvent.captured, { text, mediaIds, clientId });
}

/** Asks the host to hide the capture window and give the focus back. */
export function requestCaptureHide(): void {
  if (hasHostBridge()) void emit(HostEvent.captureClosed);
}
