// "已记下" over the composer after a send: it rises and fades once per send (the key replays it).

interface ConfirmationProps {
  /** Changes with every send, so a send during the animation starts it again. */
  replay: number;
  /** The capture window's motion, or the capture sheet's slightly longer one. */
  motion: "capture-confirm" | "sheet-confirm";
}

export function Confirmation({ replay, motion }: ConfirmationProps) {
  return (
    <div
      key={replay}
      role="status"
      className={`${motion} pointer-events-none absolute top-16 right-6 left-6 rounded-xl border border-panel-edge bg-panel px-4 py-2.5 text-center text-[14px] text-ink shadow-[var(--shadow-panel)]`}
    >
      已记下 · 稍后自动整理
    </div>
  );
}
