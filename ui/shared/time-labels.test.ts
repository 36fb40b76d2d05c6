// A zone with daylight saving, so the 23- and 25-hour days are real.
process.env.TZ = "Europe/Berlin";

import { afterEach, describe, expect, it, vi } from "vitest";
import {
  clockText,
  dayOffset,
  dayOffsetLabel,
  dayOffsetsFrom,
  hourBucket,
  minuteClock,
  monthDayText,
  relativeTime,
  weekKey,
} from "./time-labels";

const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s);

describe("clockText and monthDayText", () => {
  it.each([
    [local(2026, 3, 7, 9, 5), "09:05", "3月7日"],
    [local(2026, 12, 31, 23, 59), "23:59", "12月31日"],
    [local(2026, 1, 1, 0, 0), "00:00", "1月1日"],
  ])("%s", (time, clock, monthDay) => {
    expect(clockText(time)).toBe(clock);
    expect(monthDayText(time)).toBe(monthDay);
  });

  it("reads ISO strings from the service in local time", () => {
    // 08:05 UTC is 09:05 in Berlin in winter.
    expect(clockText("2026-01-15T08:05:00.000Z")).toBe("09:05");
  });

  it("gives an empty label, not NaN, for an unreadable time", () => {
    expect(clockText("not a time")).toBe("");
    expect(monthDayText("")).toBe("");
    expect(weekKey("garbage")).toBe("");
    expect(relativeTime("garbage")).toBe("");
  });
});

describe("dayOffset", () => {
  it.each([
    ["same day", local(2026, 5, 4, 0, 1), local(2026, 5, 4, 23, 59), 0],
    ["23:59 yesterday at 00:01", local(2026, 5, 3, 23, 59), local(2026, 5, 4, 0, 1), 1],
    ["a later day is negative", local(2026, 5, 6, 8), local(2026, 5, 4, 8), -2],
    ["over the spring change (23-hour day)", local(2026, 3, 29, 12), local(2026, 3, 30, 0, 30), 1],
    ["two days over the spring change", local(2026, 3, 28, 23, 59), local(2026, 3, 30, 0, 1), 2],
    ["over the autumn change (25-hour day)", local(2026, 10, 25, 10), local(2026, 10, 26, 0, 1), 1],
    ["across a year", local(2025, 12, 31, 22), local(2026, 1, 1, 1), 1],
    ["a service string, just after local midnight", "2026-05-03T22:30:00.000Z", local(2026, 5, 4, 23, 59), 0],
    ["a service string, just before local midnight", "2026-05-03T21:59:00.000Z", local(2026, 5, 4, 0, 1), 1],
    ["an unreadable time has no day", "garbage", local(2026, 5, 4), NaN],
  ])("%s", (_name, time, now, expected) => {
    expect(dayOffset(time, now)).toBe(expected);
  });

  it("defaults now to the current moment", () => {
    expect(dayOffset(new Date())).toBe(0);
  });

  it("reads the same time strings again after the machine's zone changed", () => {
    // 23:30 UTC is the next day in Berlin and the same day in New York.
    const now = "2026-05-05T12:00:00.000Z";
    const late = "2026-05-04T23:30:00.000Z";
    const offsets = () => [dayOffset(late, now), groupDays([late, "2026-05-05T10:00:00.000Z"], now)];
    const groupDays = (times: string[], at: string) => times.map(dayOffsetsFrom(at));
    try {
      expect(offsets()).toEqual([0, [0, 0]]);
      process.env.TZ = "America/New_York";
      expect(offsets()).toEqual([1, [1, 0]]);
    } finally {
      process.env.TZ = "Europe/Berlin";
    }
    expect(offsets()).toEqual([0, [0, 0]]);
  });
});

describe("dayOffsetLabel", () => {
  it.each([
    [0, "今天"],
    [1, "昨天"],
    [2, "2 天前"],
    [29, "29 天前"],
    [30, "1 个月前"],
    [44, "1 个月前"],
    [45, "2 个月前"],
    [365, "12 个月前"],
  ])("%i → %s", (offset, label) => {
    expect(dayOffsetLabel(offset)).toBe(label);
  });
});

describe("relativeTime", () => {
  const now = local(2026, 6, 10, 12, 0);
  const ago = (ms: number) => new Date(now.getTime() - ms);
  const MIN = 60_000;
  it.each([
    ["in the future", ago(-5 * MIN), "刚刚"],
    ["30 s", ago(30_000), "刚刚"],
    ["just under a minute", ago(59_999), "刚刚"],
    ["exactly a minute", ago(MIN), "1 分钟前"],
    ["90 s rounds half up", ago(90_000), "2 分钟前"],
    ["59.6 minutes stays in minutes", ago(59.6 * MIN), "60 分钟前"],
    ["60 minutes switches to hours", ago(60 * MIN), "1 小时前"],
    ["23.6 hours stays in hours", ago(23.6 * 60 * MIN), "24 小时前"],
    ["1440 minutes switches to days", ago(1440 * MIN), "1 天前"],
    ["25 hours", ago(25 * 60 * MIN), "1 天前"],
    ["29 days", ago(29 * 1440 * MIN), "29 天前"],
    ["30 days", ago(30 * 1440 * MIN), "1 个月前"],
    ["75 days", ago(75 * 1440 * MIN), "3 个月前"],
  ])("%s", (_name, time, label) => {
    expect(relativeTime(time, now)).toBe(label);
  });
});

describe("weekKey", () => {
  it.each([
    ["1 January at midnight (Thursday)", local(2026, 1, 1), "2026-W01"],
    ["Saturday midnight is still week 1", local(2026, 1, 3), "2026-W01"],
    ["a second into Saturday is week 2", local(2026, 1, 3, 0, 0, 1), "2026-W02"],
    ["the first Sunday", local(2026, 1, 4, 9), "2026-W02"],
    ["1 January a Saturday, at midnight", local(2022, 1, 1), "2022-W01"],
    ["1 January a Saturday, at noon", local(2022, 1, 1, 12), "2022-W02"],
    ["31 December late", local(2026, 12, 31, 23), "2026-W53"],
    ["the next 1 January starts over", local(2027, 1, 1, 0, 30), "2027-W01"],
    ["1 January a Sunday", local(2023, 1, 1, 10), "2023-W01"],
  ])("%s", (_name, time, key) => {
    expect(weekKey(time)).toBe(key);
  });
});

describe("hourBucket", () => {
  it.each([
    [0, "night"],
    [4, "night"],
    [5, "morning"],
    [8, "morning"],
    [9, "noon"],
    [16, "noon"],
    [17, "dusk"],
    [18, "dusk"],
    [19, "night"],
    [23, "night"],
  ])("%i → %s", (hour, bucket) => {
    expect(hourBucket(hour)).toBe(bucket);
  });
});

describe("minuteClock", () => {
  afterEach(() => vi.useRealTimers());

  it("ticks at once, then every 60 s, and stops", () => {
    vi.useFakeTimers();
    vi.setSystemTime(local(2026, 6, 10, 16, 59, 30));
    const ticks: string[] = [];
    const stop = minuteClock(({ now, bucket }) => ticks.push(`${clockText(now)} ${bucket}`));
    expect(ticks).toEqual(["16:59 noon"]);
    vi.advanceTimersByTime(59_999);
    expect(ticks).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(ticks).toEqual(["16:59 noon", "17:00 dusk"]);
    stop();
    vi.advanceTimersByTime(600_000);
    expect(ticks).toHaveLength(2);
  });
});
