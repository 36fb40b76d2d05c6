// How a capture leaves the capture page. With the host it is kept under its own key until the
// main window has queued it (a main page that is reloading picks it up when it is back), then
// announced to every window; without the host it stays an in-page event.
import { emit, hasHostBridge } from "../data/host";
import { makeClientId } from "../data/client-id";
import { writeHandover } from "../data/handover";
import { dispatchPageEvent, PageEvent } from "../data/page-events";
import type { SendPayload } from "../shared/composer/Composer";

export const CAPTURED_EVENT = "qlet:captured";
export const CAPTURE_CLOSED_EVENT = "qlet:capture-closed";
export const CAPTURE_SHOWN_EVENT = "qlet:capture-shown";

export function handOverCapture({ text, mediaIds }: SendPayload): void {
  if (!hasHostBridge()) {
    dispatchPageEvent(PageEvent.capture, { text, mediaIds });
    return;
  }
  const clientId = makeClientId();
  writeHandover({ clientId, text, mediaIds, createdAt: new Date().toISOString() });
  void emit(CAPTURED_EVENT, { text, mediaIds, clientId });
}

/** Asks the host to hide the capture window and give the focus back. */
export function requestCaptureHide(): void {
  if (hasHostBridge()) void emit(CAPTURE_CLOSED_EVENT);
}
