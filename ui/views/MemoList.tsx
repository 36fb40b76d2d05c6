import { useState } from "react";
import type { Memo } from "../data/records";
import { deleteMemo } from "../data/processing";
import { store } from "../data/store";
import { isMemoDue } from "./stream-model";
import { useReducedMotion } from "../shared/useNow";

export const MEMO_COLLAPSE_MS = 220;

/** The open memos above the stream, each with "完成". */
export function MemoList({ memos, onChange }: { memos: readonly Memo[]; onChange: () => void }) {
  const [closing, setClosing] = useState<ReadonlySet<string>>(new Set());
  const reduced = useReducedMotion();

  const finish = (memo: Memo) => {
    const remove = () => {
      const at = store.memos.findIndex((m) => m.id === memo.id);
      if (at >= 0) store.memos.splice(at, 1);
      setClosing((s) => {
        const next = new Set(s);
        next.delete(memo.id);
        return next;
      });
      onChange();
      void deleteMemo(memo.id);
    };
    if (reduced) return remove();
    if (closing.has(memo.id)) return;
    setClosing((s) => new Set(s).add(memo.id));
    setTimeout(remove, MEMO_COLLAPSE_MS);
  };

  if (!memos.length) return null;
  return (
    <ul className="mt-3 space-y-1.5" aria-label="挂着">
      {memos.map((m) => {
        const due = isMemoDue(m);
        return (
          <li key={m.id} className={"memo-collapse" + (closing.has(m.id) ? " closing" : "")} data-testid="memo-row">
            <div>
              <div className="flex items-center gap-2.5 rounded-xl border border-line bg-panel/80 px-3.5 py-2 text-[13px]">
                <span className={"h-2 w-2 flex-none rounded-full " + (due ? "bg-seal" : "bg-line-strong")} aria-hidden="true" />
                {m.at && <span className="font-mono text-[11px] text-ink-3">{m.at}</span>}
                <span className="min-w-0 flex-1 truncate text-ink">
                  {m.what}
                  {due && <span className="text-seal-ink"> · 今天</span>}
                </span>
                <button type="button" onClick={() => finish(m)} className="flex-none rounded-full border border-line px-2.5 text-[12px] text-ink-2 hover:border-seal hover:text-seal-ink">
                  完成
                </button>
              </div>
            </div>
          </li>
        );
      })}
    </ul>
  );
}
