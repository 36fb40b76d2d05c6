// The main window's in-page capture sheet, for the interface opened in a plain browser: the
// stored shortcut (while the page has the focus) toggles it, and a send goes to the outbox
// through the in-page "qlet:capture" event.
import { useCallback, useEffect, useRef, useState } from "react";
import { emit, hasHostBridge, listen } from "../data/host";
import { dispatchPageEvent, onPageEvent } from "../data/page-events";
import { HostEvent, PageEvent } from "../data/protocol";
import { Composer, type SendPayload } from "../shared/composer/Composer";
import { CAPTURE_PLACEHOLDER } from "./CaptureRoot";
import { Confirmation } from "./Confirmation";
import { requestCaptureHide } from "./hand-over";
import { displayCombo, matchesCombo, readHotkey } from "../shared/hotkey";
import "./capture.css";

export const SHEET_CLOSE_DELAY_MS = 720;

function PlusIcon() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <path d="M12 5v14M5 12h14" />
    </svg>
  );
}

export function CaptureSheet() {
  const [open, setOpen] = useState(false);
  const [sent, setSent] = useState(0);
  const [shortcut, setShortcut] = useState(readHotkey);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const opened = useRef(false);

  const toggle = useCallback(() => setOpen((o) => !o), []);

  // Once at start and on every close the host hears that no capture surface is showing.
  useEffect(() => {
    if (!open) requestCaptureHide();
    opened.current = open;
  }, [open]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (matchesCombo(event, readHotkey())) {
        event.preventDefault();
        toggle();
      } else if (event.key === "Escape" && opened.current) {
        setOpen(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [toggle]);

  useEffect(
    () =>
      onPageEvent(PageEvent.hotkeyChanged, () => {
        const combo = readHotkey();
        setShortcut(combo);
        if (hasHostBridge()) void emit(HostEvent.hotkeyChanged, combo);
      }),
    [],
  );

  useEffect(() => {
    if (!hasHostBridge()) return;
    let unlisten: (() => void) | null = null;
    let gone = false;
    void listen(HostEvent.toggleCapture, toggle).then((stop) => (gone ? stop() : (unlisten = stop)));
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [toggle]);

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  const onSend = useCallback((payload: SendPayload) => {
    // A second send while the confirmation shows is queued too (the composer has already
    // emptied itself); the sheet closes 720 ms after the last one.
    dispatchPageEvent(PageEvent.capture, { text: payload.text, mediaIds: payload.mediaIds });
    setSent((n) => n + 1);
    clearTimeout(closeTimer.current);
    closeTimer.current = setTimeout(() => {
      setOpen(false);
      setSent(0);
    }, SHEET_CLOSE_DELAY_MS);
  }, []);

  return (
    <>
      <button
        type="button"
        onClick={() => setOpen(true)}
        className="fixed right-5 bottom-[calc(96px+env(safe-area-inset-bottom))] z-30 flex items-center gap-1.5 rounded-full bg-seal px-4 py-3 text-[14px] font-semibold text-white shadow-lg md:hidden"
      >
        <PlusIcon />
        扔一条
      </button>
      {/* Kept mounted while closed, so text typed before a close is still there next time. */}
      <div className={open ? "fixed inset-0 z-40" : "hidden"} data-testid="capture-sheet" aria-hidden={!open}>
        <div className="sheet-backdrop absolute inset-0 bg-black/25" onClick={() => setOpen(false)} />
        <div
          role="dialog"
          aria-label="扔给我"
          className="sheet-panel liquid-glass absolute top-[18vh] left-1/2 w-[min(520px,92vw)] -translate-x-1/2 p-3.5"
        >
          <div className="mb-2.5 flex items-center px-1">
            <span className="font-display text-[17px] font-semibold text-ink">扔给我</span>
            <span className="ml-auto font-mono text-[11px] text-ink-2">{displayCombo(shortcut)}</span>
          </div>
          <Composer onSend={onSend} autoFocus={open} minRows={2} placeholder={CAPTURE_PLACEHOLDER} />
          {sent > 0 && <Confirmation replay={sent} motion="sheet-confirm" />}
        </div>
      </div>
    </>
  );
}
