import { useState } from "react";

interface ActionBarProps {
  /** Absent for a capture the service does not have yet (it cannot be combed or hung up there). */
  onComb?: () => void;
  /** Hangs the fragment up; the button takes one press, and is pressable again when no memo came back. */
  onHangUp?: () => Promise<boolean>;
  /** Absent when the sheet's owner cannot archive (or the fragment is not organised yet). */
  archive?: { archived: boolean; onArchive: () => void; onUnarchive: () => void };
  onDelete: () => void;
}

const button = "rounded-full border border-line px-3 py-1 text-[12.5px] text-ink-2 hover:border-line-strong disabled:cursor-default disabled:opacity-80";

/** "梳理", "挂起来", "归档", "删除" and the sheet's closing line. */
export function ActionBar({ onComb, onHangUp, archive, onDelete }: ActionBarProps) {
  const [hung, setHung] = useState(false);
  const [confirming, setConfirming] = useState(false);
  return (
    <footer className="flex flex-none flex-wrap items-center gap-2 border-t border-line px-5 py-3 select-none" data-testid="action-bar">
      {onComb && (
        <button type="button" className={button} onClick={onComb}>
          梳理
        </button>
      )}
      {onHangUp && (
        <button
          type="button"
          className={button}
          disabled={hung}
          onClick={() => {
            setHung(true);
            // The label says a memo hangs in the stream: without one it goes back.
            void onHangUp().then((ok) => ok || setHung(false));
          }}
        >
          {hung ? "已挂起 · 在时间流置顶" : "挂起来"}
        </button>
      )}
      {archive &&
        (archive.archived ? (
          <>
            <span className="text-[12.5px] text-ink-3" data-testid="archived-label">
              已归档 · 仍可检索
            </span>
            <button type="button" className={button} onClick={archive.onUnarchive}>
              取消归档
            </button>
          </>
        ) : (
          <button type="button" className={button} onClick={archive.onArchive}>
            归档
          </button>
        ))}
      {confirming ? (
        <>
          <button type="button" className="rounded-full border border-err/50 px-3 py-1 text-[12.5px] text-err" onClick={onDelete}>
            确认删除
          </button>
          <button type="button" className={button} onClick={() => setConfirming(false)}>
            取消
          </button>
        </>
      ) : (
        <button type="button" className={button} title="删除这条记录" onClick={() => setConfirming(true)}>
          删除
        </button>
      )}
      <span className="ml-auto text-[10.5px] font-light text-ink-3">原文不可变 · 这里的一切判断都可推翻重算</span>
    </footer>
  );
}
