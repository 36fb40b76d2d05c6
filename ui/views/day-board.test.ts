import { describe, expect, it } from "vitest";
import { MAX_GAP, MIN_GAP, placeCards, timePosition } from "./day-board";

const at = (h: number, m = 0) => new Date(2026, 4, 12, h, m).toISOString();

describe("time position on the rail", () => {
  it.each([
    [0, 0, 560],
    [12, 0, 280],
    [18, 0, 140],
    [23, 59, (1 / 60 / 24) * 560],
  ])("%s:%s lies at %s", (h, m, pos) => {
    expect(timePosition(at(h, m))).toBeCloseTo(pos, 9);
  });
});

describe("placing a day's cards", () => {
  it("puts a single card at the top; the board is its height + 24, at least 120", () => {
    expect(placeCards([at(9)], [150])).toEqual({ items: [{ time: timePosition(at(9)), top: 0, height: 150 }], boardHeight: 174 });
    expect(placeCards([at(9)], [60]).boardHeight).toBe(120);
  });

  it.each([
    ["a minute apart", at(10, 1), at(10, 0), MIN_GAP],
    ["six hours apart", at(16), at(10), MAX_GAP],
    ["an hour apart (23.3 px)", at(11), at(10), 560 / 24],
    ["out of order (negative distance)", at(8), at(10), MIN_GAP],
  ])("two captures %s", (_name, first, second, gap) => {
    const { items } = placeCards([first, second], [100, 80]);
    expect(items[1].top - (items[0].top + items[0].height)).toBeCloseTo(gap, 9);
  });

  it("counts unmeasured cards as 96 px", () => {
    const { items, boardHeight } = placeCards([at(10, 1), at(10)], [undefined, undefined]);
    expect(items[1].top).toBe(96 + 16);
    expect(boardHeight).toBe(96 + 16 + 96 + 24);
  });

  it("never overlaps cards and keeps every gap within 16–48 px, whatever the heights", () => {
    let seed = 7;
    const rand = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    for (let run = 0; run < 200; run++) {
      const n = 1 + Math.floor(rand() * 30);
      const minutes = Array.from({ length: n }, () => Math.floor(rand() * 1440)).sort((a, b) => b - a);
      const times = minutes.map((m) => at(Math.floor(m / 60), m % 60));
      const heights = minutes.map(() => (rand() < 0.2 ? undefined : 20 + rand() * 400));
      const { items, boardHeight } = placeCards(times, heights);
      expect(items[0].top).toBe(0);
      for (let i = 1; i < n; i++) {
        const gap = items[i].top - (items[i - 1].top + items[i - 1].height);
        expect(gap).toBeGreaterThanOrEqual(MIN_GAP - 1e-9);
        expect(gap).toBeLessThanOrEqual(MAX_GAP + 1e-9);
      }
      const last = items[n - 1];
      expect(boardHeight).toBe(Math.max(120, last.top + last.height + 24));
    }
  });
});
