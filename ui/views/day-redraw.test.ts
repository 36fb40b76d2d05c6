import { describe, expect, it } from "vitest";
import { fragment } from "../data/testing/fixtures";
import { daySignature, sameDay } from "./DayColumn";
import { groupByDay } from "./stream-model";

// A broadcast hands every day a fresh list of the same records, merged in
// place; only the days whose shown fields changed may be drawn again.
describe("redrawing only the days that changed", () => {
  const now = new Date(2026, 2, 10, 12);
  const at = (day: number, hour: number) => new Date(2026, 2, day, hour).toISOString();
  const store = [
    fragment("a", { capturedAt: at(10, 9) }),
    fragment("b", { capturedAt: at(10, 8) }),
    fragment("c", { capturedAt: at(9, 9) }),
    fragment("d", { capturedAt: at(8, 9) }),
  ];
  const onOpen = () => {};
  const landing = new Set<string>();
  const props = (list: typeof store) =>
    groupByDay(list, now).map((day, index) => ({
      offset: day.offset,
      index,
      eager: true,
      fragments: day.fragments,
      signature: daySignature(day.fragments),
      landing,
      onOpen,
    }));
  const redrawn = (change: (list: typeof store) => typeof store) => {
    const before = props(store.map((f) => ({ ...f })));
    const after = props(change(store.map((f) => ({ ...f }))));
    return after.filter((day) => !before.some((old) => old.offset === day.offset && sameDay(old, day))).map((d) => d.offset);
  };

  it.each([
    ["nothing changed", (l: typeof store) => l, []],
    ["a fragment's text merged in place", (l: typeof store) => (Object.assign(l[2], { content: "改过" }), l), [1]],
    ["a state changed (processing → ready)", (l: typeof store) => (Object.assign(l[0], { state: "processing" }), l), [0]],
    ["a tag added", (l: typeof store) => (Object.assign(l[3], { tags: ["新"] }), l), [2]],
    ["a fragment removed from a day", (l: typeof store) => l.filter((f) => f.id !== "b"), [0]],
    ["a new capture today", (l: typeof store) => [fragment("new", { capturedAt: at(10, 11) }), ...l], [0]],
    ["a fragment moved to another day", (l: typeof store) => (Object.assign(l[2], { capturedAt: at(8, 10) }), l), [2]],
  ] as const)("%s", (_name, change, days) => {
    expect(redrawn(change as (l: typeof store) => typeof store)).toEqual(days);
  });

  it("draws again every day that moved in the list or is landing new cards", () => {
    const [today, yesterday] = props(store);
    expect(sameDay(yesterday, { ...yesterday, index: 2 })).toBe(false);
    expect(sameDay(today, { ...today, landing: new Set(["local-1"]) })).toBe(false);
    expect(sameDay({ ...today, signature: undefined }, { ...today, signature: undefined })).toBe(false);
  });
});
