import { useEffect, useState, type RefObject } from "react";

// An overlay scroll bar shows itself and fades out when its column is first
// laid out: a few seconds of frames, each composited again, where GL is
// rendered in software (WebKitGTK without a GPU), while the user has done
// nothing. It is invisible before and after that fade, so until the user
// moves the pointer, scrolls or types, the column has no bar at all; from
// then on it has the engine's own. Bars that take room in the layout
// (classic ones) are never held back: adding one later would shift the column.

/** The user's first signs of scrolling or reaching for the bar. */
export const SCROLL_INTENT_EVENTS = ["pointermove", "pointerdown", "wheel", "keydown", "touchstart"] as const;

let overlay: boolean | undefined;
let userSeen = false;

/** Whether the engine's scroll bars float over the content (take no width). */
export function scrollbarsOverlay(): boolean {
  if (overlay === undefined) {
    const probe = document.createElement("div");
    probe.style.cssText = "position:absolute;top:-200px;width:100px;height:100px;overflow:scroll;visibility:hidden";
    document.body.appendChild(probe);
    overlay = probe.offsetWidth === probe.clientWidth;
    probe.remove();
  }
  return overlay;
}

/** Forgets the measured scroll bar kind and the user's first sign (tests switch them). */
export function resetLateScrollbar(): void {
  overlay = undefined;
  userSeen = false;
}

// A pointer that is only there when the window maps under it gets a move
// without movement (the engine's crossing event); the user's own moves have it.
const isIntent = (e: Event) =>
  e.type !== "pointermove" || (e as MouseEvent).movementX !== 0 || (e as MouseEvent).movementY !== 0;

function giveBar(column: HTMLElement): void {
  column.removeAttribute("data-scrollbar");
  // The engine keeps the bar it made without room until the column's
  // overflow is laid out anew; within this event, so the scroll it starts
  // already shows the bar.
  const { overflowY } = column.style;
  column.style.overflowY = "hidden";
  void column.offsetHeight;
  column.style.overflowY = overflowY;
}

/**
 * The `data-scrollbar` value for a scrolling column: "later" (no bar) until
 * the user's first sign in this page, when the bar is given in place (the
 * attribute is not rendered again).
 */
export function useLateScrollbar(column: RefObject<HTMLElement | null>): "later" | undefined {
  const [late] = useState(() => !userSeen && scrollbarsOverlay());
  useEffect(() => {
    const target = column.current;
    if (!late || !target) return;
    const stop = () => {
      for (const type of SCROLL_INTENT_EVENTS) window.removeEventListener(type, onIntent, { capture: true });
    };
    const onIntent = (e: Event) => {
      if (!isIntent(e)) return;
      userSeen = true;
      stop();
      // A wheel has already picked the column it scrolls: laid out anew now, the column would drop that scroll.
      if (e.type === "wheel") setTimeout(() => giveBar(target));
      else giveBar(target);
    };
    for (const type of SCROLL_INTENT_EVENTS) window.addEventListener(type, onIntent, { capture: true, passive: true });
    return stop;
  }, [late, column]);
  return late ? "later" : undefined;
}
