// The capture window: one card with a composer. A send hands the capture to the main window,
// shows a short confirmation and asks the host to hide the window 700 ms after the last send.
import { useCallback, useEffect, useRef, useState } from "react";
import { emit, hasHostBridge, listen } from "../data/host";
import { readCaptureDraft, saveCaptureDraft } from "../data/capture-draft";
import { HostEvent } from "../data/protocol";
import { SkyBackdrop } from "../shared/SkyBackdrop";
import { Composer, type DraftKeeping, type SendPayload } from "../shared/composer/Composer";
import { Confirmation } from "./Confirmation";
import { startDragFromPress } from "./drag-region";
import { focusFirstEditor, FOCUS_DELAY_MS } from "./focus-editor";
import { handOverCapture, requestCaptureHide } from "./hand-over";
import { displayCombo, readHotkey } from "../shared/hotkey";
import { skyLook } from "../shared/sky-look";
import "./capture.css";

export const HIDE_DELAY_MS = 700;
export const CAPTURE_PLACEHOLDER = "想到什么扔进来…粘贴保留格式，可以带图";

/**
 * The unsent text kept from before, once the host has answered; null until then. The card's
 * editing area is drawn only with it, so nothing typed meanwhile ends up before it.
 */
function useKeptDraft(): DraftKeeping | null {
  const [draft, setDraft] = useState<DraftKeeping | null>(null);
  useEffect(() => {
    let gone = false;
    void readCaptureDraft().then((initial) => {
      if (!gone) setDraft({ initial, save: saveCaptureDraft });
    });
    return () => {
      gone = true;
    };
  }, []);
  return draft;
}

/** Until `ready` (the editing area drawn) the host keeps holding what is typed. */
function useFocusOnShow(onShown: () => void, ready: boolean) {
  useEffect(() => {
    if (!ready) return;
    const timers = new Set<ReturnType<typeof setTimeout>>();
    // The host holds what is typed from the shortcut's press until the editing area has the
    // focus, and hands it over then (X reports the window's focus only once the hold ends).
    const announceReady = () => {
      if (hasHostBridge()) void emit(HostEvent.captureReady);
    };
    const focusSoon = () => {
      const timer = setTimeout(() => {
        timers.delete(timer);
        focusFirstEditor();
        announceReady();
      }, FOCUS_DELAY_MS);
      timers.add(timer);
    };
    focusSoon();
    let unlisten: (() => void) | null = null;
    let gone = false;
    if (hasHostBridge()) {
      void listen(HostEvent.captureShown, () => {
        onShown();
        focusSoon();
      }).then((stop) => {
        if (gone) stop();
        else unlisten = stop;
      });
    }
    return () => {
      gone = true;
      unlisten?.();
      timers.forEach(clearTimeout);
    };
  }, [onShown, ready]);
}

/** Escape hides the card through the host's hide path; the unsent text stays for the next showing. */
function useEscapeHides() {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.isComposing || event.keyCode === 229) return;
      event.preventDefault();
      requestCaptureHide();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}

export function CaptureRoot() {
  const [sending, setSending] = useState(false);
  // Each send replays the confirmation, also when it comes while the previous one shows.
  const [confirmation, setConfirmation] = useState(0);
  const [, setShowings] = useState(0);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // A new showing redraws the view, so the shortcut and the sky are read afresh.
  const onShown = useCallback(() => setShowings((n) => n + 1), []);
  const draft = useKeptDraft();
  useFocusOnShow(onShown, draft !== null);
  useEscapeHides();
  useEffect(() => () => clearTimeout(hideTimer.current), []);

  const onSend = useCallback(({ text, mediaIds }: SendPayload) => {
    if (!text && mediaIds.length === 0) return;
    // Every send is handed over, even one made while the previous confirmation still shows:
    // the composer has already emptied itself, so dropping it would lose the capture. The
    // confirmation waits until the capture is on disk.
    void handOverCapture({ text, mediaIds }).then(() => {
      setSending(true);
      setConfirmation((n) => n + 1);
      clearTimeout(hideTimer.current);
      hideTimer.current = setTimeout(() => {
        setSending(false);
        requestCaptureHide();
      }, HIDE_DELAY_MS);
    });
  }, []);

  const sky = skyLook(new Date().getHours());
  const shortcut = displayCombo(readHotkey());

  return (
    <div
      className="sunny flex h-screen items-center justify-center overflow-hidden px-5 py-2.5"
      data-sky={sky}
      data-drag-region
      onMouseDown={startDragFromPress}
    >
      <SkyBackdrop />
      <div className="capture-enter relative z-10 flex max-h-full w-full max-w-[520px] flex-col">
        <div aria-hidden="true" className="capture-underlay absolute inset-0 rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)]" />
        <div className="relative flex min-h-0 flex-col rounded-[22px] border border-[var(--panel-edge)] bg-[var(--panel)] p-3.5 shadow-[var(--shadow)]" data-drag-region>
          <div className="mb-2.5 flex flex-none cursor-move items-center gap-2 px-1 select-none">
            <span className="font-display text-[17px] font-semibold text-[var(--ink)]">扔给我</span>
            <span className="rounded-full border border-[var(--line-strong)] px-2 py-px text-[11px] text-[var(--ink-2)]">按住拖动</span>
            <span
              className="ml-auto rounded-full border border-[var(--line-strong)] px-2 py-px font-mono text-[11px] text-[var(--ink-2)]"
              data-testid="capture-shortcut"
            >
              {shortcut}
            </span>
          </div>
          {draft && <Composer onSend={onSend} compact fill autoFocus minRows={1} placeholder={CAPTURE_PLACEHOLDER} draft={draft} />}
          {sending && <Confirmation replay={confirmation} motion="capture-confirm" />}
        </div>
      </div>
    </div>
  );
}
