import { describe, expect, it } from "vitest";
import type { Fragment, Memo } from "../data/records";
import { firstCardCount } from "./day-board";
import { askQuestion, deliveryLine, eagerDayCount, groupByDay, isMemoDue, narrowStreamSubLine, type DayGroup } from "./stream-model";

const frag = (id: string, capturedAt: Date): Fragment =>
  ({ id, content: id, capturedAt: capturedAt.toISOString(), state: "ready", tags: [], entityRefs: [] }) as unknown as Fragment;

describe("grouping by day", () => {
  const now = new Date(2026, 2, 10, 0, 1);
  it("groups by local calendar day, today first, keeping store order inside a day", () => {
    const list = [
      frag("y1", new Date(2026, 2, 9, 23, 59)),
      frag("t1", new Date(2026, 2, 10, 0, 0)),
      frag("old", new Date(2026, 1, 1, 12)),
      frag("y2", new Date(2026, 2, 9, 0, 0)),
      frag("future", new Date(2026, 2, 12, 9)),
    ];
    const groups = groupByDay(list, now);
    expect(groups.map((g) => [g.offset, g.fragments.map((f) => f.id)])).toEqual([
      [-2, ["future"]],
      [0, ["t1"]],
      [1, ["y1", "y2"]],
      [37, ["old"]],
    ]);
  });

  it("gives nothing for an empty store", () => {
    expect(groupByDay([], now)).toEqual([]);
  });
});

describe("due memos follow the UTC date", () => {
  const memo = (at?: string | null): Memo => ({ id: "m", what: "x", at });
  const now = new Date(Date.UTC(2026, 5, 20, 23, 30)); // 20 June in UTC, whatever the local date
  it.each([
    ["2026-06-20", true],
    ["2026-06-19", true],
    ["2026-06-21", false],
    ["", false],
    [null, false],
    [undefined, false],
  ])("at %s → due %s", (at, due) => {
    expect(isMemoDue(memo(at), now)).toBe(due);
  });
});

describe("stream texts", () => {
  it.each([
    [{ kind: "ok" as const }, null],
    [{ kind: "sync-fail" as const, pending: 1 }, "有 1 条还没送到服务器，已存在本机，联网后会自动补发"],
    [{ kind: "no-auth" as const, pending: 3 }, "没登录（或登录过期了），有 3 条已存在本机，登录后自动补发"],
  ])("delivery line for %o", (status, text) => {
    expect(deliveryLine(status)).toBe(text);
  });

  it("asks with or without a date", () => {
    expect(askQuestion("2026-07-01")).toBe("要在 2026-07-01 挂个备忘吗？");
    expect(askQuestion(null)).toBe("要挂起来吗？");
  });

  it.each([
    [new Date(2026, 8, 3, 9, 5), "SEP 3 · 9:05"],
    [new Date(2026, 0, 31, 23, 40), "JAN 31 · 23:40"],
    [new Date(2026, 11, 1, 0, 0), "DEC 1 · 0:00"],
  ])("narrow sub line shows the current month: %s", (now, text) => {
    expect(narrowStreamSubLine(now)).toBe(text);
  });
});

describe("days drawn with the first frame", () => {
  // Each day as its cards' kinds: s short (72 px at least), f formatted (176 px).
  const day = (offset: number, kinds: string): DayGroup => ({
    offset,
    fragments: [...kinds].map((k, i) => ({ ...frag(`${offset}-${i}`, new Date(2026, 2, 10 - offset, 12, i)), formatted: k === "f" ? "# 标题" : undefined })),
  });
  it.each([
    [[], 0],
    [["s".repeat(40)], 1],
    // 3 × (72 + 16) + foot and gap 48 = 312 a day.
    [["sss", "sss", "sss", "sss"], 3],
    // 9 × 88 + 48 = 840, short of 860.
    [["sssssssss", "s", "s"], 2],
    [["fffff", "s"], 1],
    [["ff", "ff", "ff"], 2],
  ])("days %j fill 860 px in %s", (kinds, days) => {
    expect(eagerDayCount(kinds.map((k, i) => day(i, k)), 860)).toBe(days);
  });

  it.each([
    [[], 0],
    [[72, 72], 2],
    // 10 × (72 + 16) = 880.
    [Array(20).fill(72), 10],
    [Array(8).fill(176), 5],
  ])("a day of cards %j draws %s with the first frame", (heights, count) => {
    expect(firstCardCount(heights, 860)).toBe(count);
  });
});
