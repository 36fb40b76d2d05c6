// The narrow layout's quick sheet: text only, straight into the outbox.
import { useEffect, useRef, useState } from "react";
import { createCapture } from "../data/outbox";
import "../shared/sheets.css";

export const QUICK_SHEET_CLOSE_DELAY_MS = 720;

interface NarrowQuickSheetProps {
  open: boolean;
  onClose(): void;
}

export function NarrowQuickSheet({ open, onClose }: NarrowQuickSheetProps) {
  const [text, setText] = useState("");
  const [taken, setTaken] = useState(false);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  if (!open) return null;

  const take = () => {
    const trimmed = text.trim();
    // A second tap while "已收下" shows would queue the same text twice.
    if (!trimmed || taken) return;
    createCapture(trimmed);
    setTaken(true);
    closeTimer.current = setTimeout(() => {
      setTaken(false);
      setText("");
      onClose();
    }, QUICK_SHEET_CLOSE_DELAY_MS);
  };

  return (
    <div className="fixed inset-0 z-50">
      <div className="absolute inset-0 bg-[rgba(6,10,22,.46)] backdrop-blur-[3px]" onClick={onClose} data-testid="quick-sheet-backdrop" />
      <div
        role="dialog"
        aria-label="扔一条"
        className="quick-sheet absolute inset-x-0 bottom-0 rounded-t-3xl border-t border-white/10 bg-[rgba(18,22,34,.78)] px-5 pt-2.5 pb-[calc(20px+env(safe-area-inset-bottom))] text-white backdrop-blur-xl"
      >
        <div className="mx-auto mb-3 h-1 w-10 rounded-full bg-white/30" aria-hidden="true" />
        <div className="font-display text-[18px] font-semibold">扔一条</div>
        <div className="mt-1 text-[12px] text-white/60">不选分类 · 不打标签 · 收下即退，今晚整理。</div>
        <textarea
          value={text}
          onChange={(e) => setText(e.target.value)}
          placeholder="想到什么，随手扔进来…"
          className="mt-3 h-[118px] w-full resize-none rounded-2xl border border-white/15 bg-white/5 p-3 text-[15px] text-white outline-none placeholder:text-white/40 focus:border-white/35"
        />
        <div className="mt-2 text-[11px] text-white/50">识别出的主题、实体、备忘，稍后都会问你要不要留</div>
        <button
          type="button"
          onClick={take}
          className="mt-3 w-full rounded-full bg-seal py-3 text-[15px] font-semibold text-white"
        >
          {taken ? "已收下" : "收下"}
        </button>
      </div>
    </div>
  );
}
