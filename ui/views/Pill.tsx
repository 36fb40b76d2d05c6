import type { ReactNode } from "react";

export function Pill({ children, strong }: { children: ReactNode; strong?: boolean }) {
  return (
    <span
      className={
        "inline-block flex-none rounded-full border border-line px-2 py-px text-[11px] whitespace-nowrap " +
        (strong ? "font-bold italic text-ink" : "text-ink-2")
      }
    >
      {children}
    </span>
  );
}
