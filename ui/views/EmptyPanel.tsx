import { useEffect } from "react";
import { ShortcutRecorder } from "./ShortcutRecorder";
import { CrossIcon } from "../shared/icons";
import { SCREEN_LABELS, type ScreenId } from "./screens";

/** Stands in for a screen that is not built yet, so navigation works end to end. */
export function EmptyPanel({ screen }: { screen: ScreenId }) {
  return (
    <section aria-label={SCREEN_LABELS[screen]} className="px-8 py-10">
      <h2 className="font-display text-[22px] font-semibold text-ink">{SCREEN_LABELS[screen]}</h2>
      <p className="mt-2 text-[13px] text-ink-3">这一页还在路上。</p>
      {/* Until the settings screen lands, the shortcut can already be changed here. */}
      {screen === "settings" && (
        <div className="mt-6 max-w-[640px] border-t border-line">
          <ShortcutRecorder />
        </div>
      )}
    </section>
  );
}

/** Stand-in for an overlay of a later screen (detail sheet, search palette). */
export function PlaceholderSheet({ title, onClose }: { title: string; onClose: () => void }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && !e.isComposing && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div className="fixed inset-0 z-40 grid place-items-center bg-black/30" onClick={onClose}>
      <div
        role="dialog"
        aria-label={title}
        className="w-[min(520px,92%)] rounded-2xl bg-panel p-6 text-ink shadow-xl"
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="font-display text-[20px] font-semibold">{title}</h2>
        <p className="mt-2 text-[13px] text-ink-3">这一页还在路上。</p>
        <button type="button" onClick={onClose} className="mt-4 inline-flex items-center gap-1 rounded-full border border-line px-4 py-1 text-[13px]">
          <CrossIcon size={14} />
          关闭
        </button>
      </div>
    </div>
  );
}
