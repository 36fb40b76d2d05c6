// How a capture leaves the capture page. With the host it is kept under its own key in the
// local store and written to the host's journal, which is on disk before the capture counts as
// taken; then it is announced to every window. The main window queues it from whichever it
// sees first (a main page that is reloading picks it up when it is back). Without the host it
// stays an in-page event.
import { emit, hasHostBridge } from "../data/host";
import { makeClientId } from "../data/client-id";
import { writeHandover } from "../data/handover";
import { journalCapture } from "../data/journal";
import { dispatchPageEvent } from "../data/page-events";
import { HostEvent, PageEvent } from "../data/protocol";
import { accountIdentifier } from "../data/service";
import type { SendPayload } from "../shared/composer/Composer";

/** Resolves once the capture is safe: on disk in the journal (or, failing that, in the local store). */
export async function handOverCapture({ text, mediaIds }: SendPayload): Promise<void> {
  if (!hasHostBridge()) {
    dispatchPageEvent(PageEvent.capture, { text, mediaIds });
    return;
  }
  const capture = { clientId: makeClientId(), text, mediaIds, createdAt: new Date().toISOString(), email: accountIdentifier() };
  writeHandover(capture);
  try {
    await journalCapture(capture);
  } catch (error) {
    // The local store still holds it; the main window takes it from there.
    console.error("[capture] journal:", error);
  }
  void emit(HostEvent.captured, { text, mediaIds, clientId: capture.clientId });
}

/** Asks the host to hide the capture window and give the focus back. */
export function requestCaptureHide(): void {
  if (hasHostBridge()) void emit(HostEvent.captureClosed);
}
