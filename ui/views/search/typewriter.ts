// The search box's animated placeholder: types a phrase, holds it, deletes it,
// pauses and moves on to the next, for as long as the screen is shown.
import { useEffect, useState } from "react";

export const PHRASES = ["只记得一句大概…", "那句话是哪天存的？", "搜个关键词试试…"] as const;

export interface TypewriterState {
  phrase: number;
  shown: number;
  dir: 1 | -1;
}

export const TYPEWRITER_START: TypewriterState = { phrase: 0, shown: 0, dir: 1 };

/** One step: the next state and the delay in ms before the step after it. */
export function typewriterStep(s: TypewriterState, phrases: readonly string[] = PHRASES): { state: TypewriterState; delay: number } {
  const shown = s.shown + s.dir;
  const length = [...phrases[s.phrase]].length;
  if (s.dir === 1 && shown >= length) return { state: { phrase: s.phrase, shown: length, dir: -1 }, delay: 1800 };
  if (s.dir === -1 && shown <= 0) return { state: { phrase: (s.phrase + 1) % phrases.length, shown: 0, dir: 1 }, delay: 500 };
  return { state: { ...s, shown }, delay: s.dir === -1 ? 22 : 50 };
}

export function typewriterText(s: TypewriterState, phrases: readonly string[] = PHRASES): string {
  return [...phrases[s.phrase]].slice(0, s.shown).join("");
}

/** The placeholder text of the moment; the first step runs at once. */
export function useTypewriter(): string {
  const [state, setState] = useState(TYPEWRITER_START);
  useEffect(() => {
    let current = TYPEWRITER_START;
    let timer: ReturnType<typeof setTimeout>;
    const step = () => {
      const next = typewriterStep(current);
      current = next.state;
      setState(current);
      timer = setTimeout(step, next.delay);
    };
    step();
    return () => clearTimeout(timer);
  }, []);
  return typewriterText(state);
}
