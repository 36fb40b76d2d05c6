import { useCallback, useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

export const COMB_NOTICE_MS = 2200;

/** One notice line; a new one replaces the old and it clears 2200 ms after it was last set. */
export function useNotice() {
  const [notice, setNotice] = useState("");
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const say = useCallback((text: string) => {
    setNotice(text);
    clearTimeout(timer.current);
    if (text) timer.current = setTimeout(() => setNotice(""), COMB_NOTICE_MS);
  }, []);
  return { notice, say };
}

/** At the bottom centre of the window, outside the sheet (whose transform would hold it). */
export function CombNotice({ text }: { text: string }) {
  if (!text) return null;
  return createPortal(
    <div role="status" data-testid="comb-notice" className="fixed bottom-6 left-1/2 z-[70] -translate-x-1/2 rounded-full bg-ink px-4 py-1.5 text-[12.5px] text-paper shadow-lg">
      {text}
    </div>,
    document.body,
  );
}
