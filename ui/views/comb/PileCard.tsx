import { useState, type KeyboardEvent } from "react";
import type { CombItem, Thought } from "../../data/records";
import { addThought, deleteThought } from "../../data/service";
import { composing } from "../detail/detail-model";
import { STATUS_LABELS, THOUGHT_KINDS } from "./comb-model";

const STATUS_LOOK: Record<string, { background: string; color: string }> = {
  todo: { background: "rgba(107,101,85,.14)", color: "var(--color-ink-2)" },
  thinking: { background: "var(--color-brand-soft)", color: "var(--color-seal-ink)" },
  done: { background: "rgba(63,107,80,.16)", color: "var(--color-ok)" },
};

interface PileCardProps {
  fragmentId: string;
  item: CombItem;
  flashed: boolean;
  cardRef: (el: HTMLElement | null) => void;
  onCycle: () => void;
  onRename: (typed: string) => void;
  onRemove: () => void;
  onSpawn: () => void;
  onThoughts: (update: (thoughts: Thought[]) => Thought[]) => void;
}

function TitleLine({ title, onRename }: { title: string; onRename: (typed: string) => void }) {
  const [text, setText] = useState(title);
  return (
    <input
      value={text}
      aria-label="小堆标题"
      onChange={(e) => setText(e.target.value)}
      onBlur={() => onRename(text)}
      onKeyDown={(e: KeyboardEvent<HTMLInputElement>) => {
        if (e.key === "Enter" && !composing(e)) e.currentTarget.blur();
      }}
      className="mt-2 w-full border-l-2 border-dashed border-line-strong bg-transparent pl-2 text-[13px] italic text-ink outline-none"
    />
  );
}

function AddThought({ fragmentId, item, onThoughts }: Pick<PileCardProps, "fragmentId" | "item" | "onThoughts">) {
  const [who, setWho] = useState<string>(THOUGHT_KINDS[0]);
  const [text, setText] = useState("");
  const send = async (txt: string) => {
    try {
      const thought = await addThought(fragmentId, item.id, { who, txt });
      if (thought && typeof thought === "object") onThoughts((list) => [...list, thought]);
    } catch {
      // not added, nothing said
    }
  };
  return (
    <div className="mt-2 flex items-center gap-1.5">
      <select value={who} onChange={(e) => setWho(e.target.value)} aria-label="想法种类" className="rounded-md border border-line bg-transparent px-1 py-0.5 text-[11.5px] text-ink-2">
        {THOUGHT_KINDS.map((k) => (
          <option key={k}>{k}</option>
        ))}
      </select>
      <input
        value={text}
        placeholder="想法，回车记下"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter" || composing(e)) return;
          e.preventDefault();
          const txt = text.trim();
          if (!txt) return;
          setText("");
          void send(txt);
        }}
        className="min-w-0 flex-1 rounded-md border border-line bg-transparent px-2 py-0.5 text-[12.5px] outline-none focus:border-seal"
      />
    </div>
  );
}

/** One pile: status chip, split-off and remove, its passage or title, its thoughts and the add row. */
export function PileCard({ fragmentId, item, flashed, cardRef, onCycle, onRename, onRemove, onSpawn, onThoughts }: PileCardProps) {
  const look = STATUS_LOOK[item.status] ?? STATUS_LOOK.todo;
  const thoughts = item.thoughts ?? [];
  return (
    <article
      ref={cardRef}
      data-pile-card={item.id}
      className="rounded-xl border bg-panel px-3 py-2.5 transition-colors"
      style={{ borderColor: flashed ? "var(--color-seal)" : "var(--color-panel-edge)" }}
    >
      <div className="flex items-center gap-2 select-none">
        <button type="button" title="点我换状态" onClick={onCycle} className="rounded-full px-2.5 py-px text-[11.5px]" style={look} data-testid="pile-status">
          {STATUS_LABELS[item.status] ?? STATUS_LABELS.todo}
        </button>
        <span className="flex-1" />
        {item.spawned ? (
          <span className="text-[11.5px] text-ok">已拆出 ✓</span>
        ) : (
          <button type="button" onClick={onSpawn} className="text-[11.5px] text-seal-ink hover:underline">
            拆成新碎片
          </button>
        )}
        <button type="button" onClick={onRemove} className="text-[11.5px] text-ink-3 hover:text-err">
          删
        </button>
      </div>
      {item.free ? (
        <TitleLine title={item.title ?? ""} onRename={onRename} />
      ) : (
        <p className="mt-2 line-clamp-2 border-l-2 border-line-strong pl-2 text-[12.5px] text-ink-2">{item.quoteText}</p>
      )}
      {thoughts.length > 0 && (
        <ul className="mt-2 flex flex-col gap-1">
          {thoughts.map((t) => (
            <li key={t.id} className="group flex items-start gap-1.5 text-[12.5px]">
              <span
                className="flex-none rounded px-1.5 text-[10.5px]"
                style={t.who === "风险" ? { background: "rgba(63,107,80,.12)", color: "var(--color-ok)" } : { background: "var(--color-brand-soft)", color: "var(--color-seal-ink)" }}
              >
                {t.who}
              </span>
              <span className="min-w-0 flex-1 text-ink">{t.txt}</span>
              <button
                type="button"
                onClick={() => {
                  onThoughts((list) => list.filter((x) => x.id !== t.id));
                  deleteThought(fragmentId, item.id, t.id).catch(() => {});
                }}
                className="invisible text-[11px] text-ink-3 group-hover:visible hover:text-err"
              >
                删
              </button>
            </li>
          ))}
        </ul>
      )}
      <AddThought fragmentId={fragmentId} item={item} onThoughts={onThoughts} />
    </article>
  );
}
