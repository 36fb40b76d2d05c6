import type { ReactNode } from "react";
import { useTimedText } from "./useTimedText";

export const TOAST_MS = 2600;

/** One line at the bottom centre; a new message replaces the old one and restarts the time. */
export function useToast(): [ReactNode, (text: string) => void] {
  const [text, say] = useTimedText(TOAST_MS);
  const node = (
    <div role="status" aria-live="polite" className="pointer-events-none fixed inset-x-0 bottom-8 z-50 flex justify-center">
      {text && (
        <div className="max-w-[86%] rounded-full bg-[#26241f]/92 px-4 py-2 font-[family-name:var(--sans)] text-[13px] text-[#f5f0e5] shadow-lg">
          {text}
        </div>
      )}
    </div>
  );
  return [node, say];
}
