import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PHRASES, TYPEWRITER_START, typewriterStep, useTypewriter } from "./typewriter";

function Placeholder() {
  return <span data-testid="tw">{useTypewriter()}</span>;
}

const shown = () => screen.getByTestId("tw").textContent;
const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const prefixes = (phrase: string) => [...phrase].map((_, i) => [...phrase].slice(0, i + 1).join(""));

describe("typewriter placeholder", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("types at 50 ms, holds 1800 ms, deletes at 22 ms, pauses 500 ms, and goes round all three phrases", () => {
    render(<Placeholder />);
    for (const [n, phrase] of [...PHRASES, PHRASES[0]].entries()) {
      const grow = prefixes(phrase);
      if (n > 0) {
        // The pause after the last deletion, then the next phrase's first character.
        advance(499);
        expect(shown()).toBe("");
        advance(1);
      }
      // The first step runs as soon as the placeholder is shown.
      expect(shown()).toBe(grow[0]);
      if (n === PHRASES.length) break;
      for (const text of grow.slice(1)) {
        advance(49);
        expect(shown()).not.toBe(text);
        advance(1);
        expect(shown()).toBe(text);
      }
      advance(1799);
      expect(shown()).toBe(phrase);
      advance(1);
      const shrink = grow.slice(0, -1).reverse();
      expect(shown()).toBe(shrink[0]);
      for (const text of [...shrink.slice(1), ""]) {
        advance(21);
        expect(shown()).not.toBe(text);
        advance(1);
        expect(shown()).toBe(text);
      }
    }
  });

  it("stops stepping once it is gone", () => {
    const { unmount } = render(<Placeholder />);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("counts characters, not UTF-16 units, for a phrase outside the basic plane", () => {
    const phrases = ["𠀀𠀁"];
    let s = typewriterStep(TYPEWRITER_START, phrases);
    expect(s).toEqual({ state: { phrase: 0, shown: 1, dir: 1 }, delay: 50 });
    s = typewriterStep(s.state, phrases);
    expect(s).toEqual({ state: { phrase: 0, shown: 2, dir: -1 }, delay: 1800 });
  });
});
