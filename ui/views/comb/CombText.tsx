import { useMemo, useRef, useState } from "react";
import type { CombItem, Fragment } from "../../data/records";
import { passageCandidate, quoteSegments, type Candidate } from "./comb-model";

type Ok = Extract<Candidate, { kind: "ok" }>;

interface CombTextProps {
  fragment: Fragment;
  items: readonly CombItem[];
  flashed: string | null;
  onMark: (candidate: Ok) => void;
  onOverlap: () => void;
  onClear: () => void;
  onQuote: (itemId: string) => void;
}

/** Length of the text from the start of `root` to a point inside it. */
function offsetIn(root: HTMLElement, node: Node, offset: number): number {
  const range = document.createRange();
  range.selectNodeContents(root);
  range.setEnd(node, offset);
  return range.toString().length;
}

/** "原 文（不动它）": the content with its passages marked; a selection can become a pile. */
export function CombText({ fragment, items, flashed, onMark, onOverlap, onClear, onQuote }: CombTextProps) {
  const content = fragment.content ?? "";
  const segments = useMemo(() => quoteSegments(content, items), [content, items]);
  const textRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const [candidate, setCandidate] = useState<(Ok & { left: number; top: number }) | null>(null);

  const readSelection = () => {
    const root = textRef.current;
    const panel = panelRef.current;
    const sel = window.getSelection();
    setCandidate(null);
    if (!root || !panel || !sel || sel.rangeCount === 0 || sel.isCollapsed) return;
    if (!sel.anchorNode || !sel.focusNode || !root.contains(sel.anchorNode) || !root.contains(sel.focusNode)) return;
    const range = sel.getRangeAt(0);
    const start = offsetIn(root, range.startContainer, range.startOffset);
    const end = offsetIn(root, range.endContainer, range.endOffset);
    const found = passageCandidate(start, end, range.toString(), items);
    if (found.kind === "overlap") onOverlap();
    if (found.kind !== "ok") return;
    onClear();
    const box = range.getBoundingClientRect();
    const outer = panel.getBoundingClientRect();
    setCandidate({ ...found, left: box.left + box.width / 2 - outer.left, top: box.top - outer.top - 34 });
  };
  // One tick later, once the selection has settled.
  const afterSelect = () => setTimeout(readSelection, 0);

  return (
    <section ref={panelRef} className="relative min-w-0 flex-1" aria-label="原文" data-testid="comb-text">
      <div className="mb-2 flex items-center justify-between text-[11.5px] text-ink-3 select-none">
        <span className="tracking-[0.2em]">原 文（不动它）</span>
        <span className="font-mono">{content.length} 字</span>
      </div>
      <div
        ref={textRef}
        onMouseUp={afterSelect}
        onTouchEnd={afterSelect}
        className="comb-text text-[15px] leading-[1.9] font-light whitespace-pre-wrap text-ink select-text"
        data-testid="comb-segments"
      >
        {segments.map((s) =>
          s.kind === "plain" ? (
            <span key={"p" + s.start}>{s.text}</span>
          ) : (
            <mark
              key={"q" + s.start}
              data-pile={s.item.id}
              onClick={() => window.getSelection()?.isCollapsed !== false && onQuote(s.item.id)}
              className="cursor-pointer text-inherit transition-[background-color] duration-[400ms]"
              style={{
                background: flashed === s.item.id ? "rgba(166,61,47,.34)" : "var(--color-brand-soft)",
                borderBottom: "2px solid var(--color-seal)",
              }}
            >
              {s.text}
            </mark>
          ),
        )}
      </div>
      {candidate && (
        <button
          type="button"
          // Keeps the selection while the button is pressed.
          onMouseDown={(e) => e.preventDefault()}
          onClick={() => {
            const picked = candidate;
            setCandidate(null);
            window.getSelection()?.removeAllRanges();
            onMark(picked);
          }}
          className="absolute z-10 -translate-x-1/2 rounded-full bg-seal px-3 py-1 text-[12px] whitespace-nowrap text-cream shadow-lg select-none"
          style={{ left: candidate.left, top: candidate.top }}
        >
          立为小堆
        </button>
      )}
    </section>
  );
}
