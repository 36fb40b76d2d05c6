import { useEffect, useRef, useState } from "react";

// One toast for the whole narrow layout; showNarrowToast does nothing while it is not mounted.
let show: ((text: string) => void) | null = null;

export function showNarrowToast(text: string): void {
  show?.(text);
}

export const NARROW_TOAST_MS = 2200;

export function NarrowToast() {
  const [text, setText] = useState("");
  const [visible, setVisible] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    const bound = (next: string) => {
      setText(next);
      setVisible(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setVisible(false), NARROW_TOAST_MS);
    };
    show = bound;
    return () => {
      if (show === bound) show = null;
      clearTimeout(timer.current);
    };
  }, []);

  return (
    <div
      role="status"
      aria-live="polite"
      className="pointer-events-none fixed left-1/2 z-50 max-w-[86%] -translate-x-1/2 rounded-full bg-[#1b1d22]/90 px-4 py-2 text-[12.5px] text-[#f3efe6] shadow-lg"
      style={{ bottom: 104, opacity: visible ? 1 : 0, transition: "opacity 300ms ease" }}
    >
      {text}
    </div>
  );
}
