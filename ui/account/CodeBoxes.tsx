import { useImperativeHandle, useRef, useState, type Ref } from "react";
import { CODE_LENGTH, backspaceTarget, emptyBoxes, pasteIntoBoxes, typeIntoBoxes, type BoxesChange } from "./account-rules";

export interface CodeBoxesHandle {
  clear(): void;
  focus(): void;
}

interface CodeBoxesProps {
  label?: string;
  /** The code as it stands, on every change. */
  onChange: (code: string) => void;
  /** Once more when all six boxes are filled. */
  onComplete?: (code: string) => void;
  ref?: Ref<CodeBoxesHandle>;
}

/** Six one-digit boxes: typing moves on, backspace goes back, a pasted code fills them all. */
export function CodeBoxes({ label = "6 位验证码", onChange, onComplete, ref }: CodeBoxesProps) {
  const [boxes, setBoxes] = useState(emptyBoxes);
  // Keys can arrive faster than renders; each one builds on the last.
  const current = useRef(boxes);
  const inputs = useRef<(HTMLInputElement | null)[]>([]);

  const focusBox = (i: number) => inputs.current[i]?.focus();
  const apply = (change: BoxesChange) => {
    current.current = change.boxes;
    setBoxes(change.boxes);
    const code = change.boxes.join("");
    onChange(code);
    if (code.length === CODE_LENGTH) onComplete?.(code);
    focusBox(change.focus);
  };

  useImperativeHandle(ref, () => ({
    clear() {
      current.current = emptyBoxes();
      setBoxes(current.current);
      onChange("");
    },
    focus() {
      focusBox(0);
    },
  }));

  return (
    <div
      role="group"
      aria-label={label}
      className="flex justify-between gap-2"
      onPaste={(e) => {
        const change = pasteIntoBoxes(e.clipboardData.getData("text"));
        e.preventDefault();
        if (change) apply(change);
      }}
    >
      {boxes.map((digit, i) => (
        <input
          key={i}
          ref={(el) => {
            inputs.current[i] = el;
          }}
          aria-label={`第 ${i + 1} 位`}
          inputMode="numeric"
          autoComplete={i === 0 ? "one-time-code" : "off"}
          value={digit}
          data-filled={digit ? "" : undefined}
          // Typing over a filled box replaces its digit.
          onFocus={(e) => e.target.select()}
          onChange={(e) => apply(typeIntoBoxes(current.current, i, e.target.value))}
          onKeyDown={(e) => {
            if (e.key !== "Backspace") return;
            const back = backspaceTarget(current.current, i);
            if (back !== null) {
              e.preventDefault();
              focusBox(back);
            }
          }}
          className={
            "h-12 w-11 rounded-xl border bg-[var(--panel)] text-center font-[family-name:var(--sans)] text-[20px] text-[var(--ink)] outline-none transition-shadow focus:border-[var(--accent)] focus:ring-2 focus:ring-[var(--accent-ring)] " +
            (digit ? "border-[var(--line-strong)] shadow-[0_6px_14px_-8px_rgba(74,62,38,.45)] -translate-y-px" : "border-[var(--line)]")
          }
        />
      ))}
    </div>
  );
}
