import { useEffect, useRef, useState } from "react";
import type { Fragment } from "../../data/records";
import { CrossIcon, MagnifierIcon } from "../../shared/icons";
import { paletteDate, paletteHits, fragmentLine } from "./search-model";
import "./search.css";

interface SearchPaletteProps {
  open: boolean;
  onClose: () => void;
  onOpen: (fragment: Fragment) => void;
}

/**
 * The narrow layout's search, dropped down from the top. It stays mounted
 * while closed, so a reopened palette shows the last query.
 */
export function SearchPalette({ open, onClose, onOpen }: SearchPaletteProps) {
  const [query, setQuery] = useState("");
  const input = useRef<HTMLInputElement>(null);
  // Not memoised: a sync that lands while the palette is open shows with the shell's redraw.
  const hits = paletteHits(query);
  const blank = !query.trim();

  useEffect(() => {
    if (!open) return;
    input.current?.focus();
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && !e.isComposing && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, onClose]);

  return (
    <div className="palette fixed inset-0 z-40" data-open={open} aria-hidden={!open} inert={!open}>
      <div className="palette-backdrop absolute inset-0" data-testid="palette-backdrop" onClick={onClose} />
      <div role="dialog" aria-label="检索" className="palette-sheet absolute inset-x-0 top-0 px-4 pb-4 text-[#1b2a44] shadow-[0_24px_48px_-24px_rgba(6,10,22,.5)]" style={{ paddingTop: "calc(env(safe-area-inset-top, 0px) + 14px)" }}>
        <div className="flex items-center gap-2.5 rounded-2xl bg-white/70 px-3.5 py-2.5">
          <MagnifierIcon size={18} />
          <input
            ref={input}
            aria-label="搜索"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
            placeholder="搜碎片、主题、实体…"
            className="min-w-0 flex-1 bg-transparent text-[15px] outline-none placeholder:text-[#1b2a44]/45"
          />
          {query && (
            <button type="button" aria-label="清空" onClick={() => { setQuery(""); input.current?.focus(); }} className="grid h-6 w-6 place-items-center rounded-full bg-black/10">
              <CrossIcon size={13} />
            </button>
          )}
        </div>
        <div className="mt-2 overflow-y-auto" style={{ maxHeight: "46vh" }} data-testid="palette-list">
          {blank ? (
            <p className="px-2 py-4 text-[13px] opacity-60">全文检索：内容、标签、摘要、来源。</p>
          ) : hits.length === 0 ? (
            <p className="px-2 py-4 text-[13px] opacity-60">没搜到。换个词试试。</p>
          ) : (
            hits.map((f) => (
              <button
                key={f.id}
                type="button"
                data-frag-id={f.id}
                onClick={() => onOpen(f)}
                className="flex w-full items-center gap-3 rounded-xl px-2.5 py-2.5 text-left hover:bg-white/60"
              >
                <span className="min-w-0 flex-1 truncate text-[14px]">{fragmentLine(f)}</span>
                <span className="flex-none font-mono text-[11px] opacity-60">{paletteDate(f)}</span>
              </button>
            ))
          )}
        </div>
        <div className="mx-auto mt-2 h-1 w-10 rounded-full bg-black/15" aria-hidden="true" />
      </div>
    </div>
  );
}
