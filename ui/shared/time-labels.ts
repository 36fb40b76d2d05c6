// Short Chinese time labels shared by every view, all in the machine's local time zone.

/** Anything that denotes an instant: an ISO 8601 string as the service sends it, epoch ms or a Date. */
export type TimeInput = string | number | Date;

export type HourBucket = "morning" | "noon" | "dusk" | "night";

const DAY_MS = 86_400_000;

function toDate(time: TimeInput): Date {
  return time instanceof Date ? time : new Date(time);
}

function isValid(date: Date): boolean {
  return !Number.isNaN(date.getTime());
}

function pad2(n: number): string {
  return String(n).padStart(2, "0");
}

/** "09:05". An unreadable time gives "" so a broken timestamp never shows as "NaN:NaN". */
export function clockText(time: TimeInput): string {
  const d = toDate(time);
  return isValid(d) ? `${pad2(d.getHours())}:${pad2(d.getMinutes())}` : "";
}

/** "3月7日". */
export function monthDayText(date: TimeInput): string {
  const d = toDate(date);
  return isValid(d) ? `${d.getMonth() + 1}月${d.getDate()}日` : "";
}

/**
 * Whole calendar days from the day of `time` to the day of `now` (yesterday → 1),
 * counted in local day numbers, so 23- and 25-hour days count as one.
 */
export function dayOffset(time: TimeInput, now: TimeInput = new Date()): number {
  return dayOffsetsFrom(now)(time);
}

// Local day numbers of the service's time strings, for the zone they were
// worked out in: the stream regroups every fragment by day on each broadcast,
// and reading a few thousand dates again was most of that.
const dayNumbers = new Map<string, number>();
let dayNumbersZone = "";
const DAY_NUMBERS_KEPT = 50_000;

/** Days since the epoch of the local calendar day of `date`: one zone look-up, and exact over daylight-saving changes. */
function localDayNumber(date: Date): number {
  const t = date.getTime();
  return Math.floor((t - date.getTimezoneOffset() * 60_000) / DAY_MS);
}

function dayNumberOf(time: TimeInput): number {
  if (typeof time !== "string") return localDayNumber(toDate(time));
  let day = dayNumbers.get(time);
  if (day === undefined) {
    if (dayNumbers.size >= DAY_NUMBERS_KEPT) dayNumbers.clear();
    day = localDayNumber(toDate(time));
    dayNumbers.set(time, day);
  }
  return day;
}

// The zone by its offsets in winter and summer. (Asking Intl for its name
// costs a fresh page 15–25 ms of set-up on the way to the first frame.)
function zoneKey(now: Date): string {
  const year = now.getFullYear();
  return `${new Date(year, 0, 1).getTimezoneOffset()},${new Date(year, 6, 1).getTimezoneOffset()}`;
}

/** `dayOffset` against one `now`, for many times: the day of `now` is worked out once. */
export function dayOffsetsFrom(now: TimeInput): (time: TimeInput) => number {
  const zone = zoneKey(toDate(now));
  if (zone !== dayNumbersZone) {
    dayNumbers.clear();
    dayNumbersZone = zone;
  }
  const today = localDayNumber(toDate(now));
  return (time) => today - dayNumberOf(time);
}

export function dayOffsetLabel(offset: number): string {
  if (Number.isNaN(offset)) return "";
  if (offset === 0) return "今天";
  if (offset === 1) return "昨天";
  if (offset < 30) return `${offset} 天前`;
  return `${Math.round(offset / 30)} 个月前`;
}

export function relativeTime(time: TimeInput, now: TimeInput = new Date()): string {
  const minutes = (toDate(now).getTime() - toDate(time).getTime()) / 60_000;
  if (Number.isNaN(minutes)) return "";
  if (minutes < 1) return "刚刚";
  if (minutes < 60) return `${Math.round(minutes)} 分钟前`;
  if (minutes < 1440) return `${Math.round(minutes / 60)} 小时前`;
  const days = Math.round(minutes / 1440);
  if (days < 30) return `${days} 天前`;
  return `${Math.round(days / 30)} 个月前`;
}

/**
 * "2026-W07": weeks counted from 1 January, Sunday-based, with the fraction of the day
 * included (so any moment after midnight on a Saturday already counts as the next week).
 * Not the ISO week number; the service compares keys made this same way.
 */
export function weekKey(time: TimeInput): string {
  const d = toDate(time);
  if (!isValid(d)) return "";
  const jan1 = new Date(d.getFullYear(), 0, 1);
  const elapsedDays = (d.getTime() - jan1.getTime()) / DAY_MS;
  const week = Math.ceil((elapsedDays + jan1.getDay() + 1) / 7);
  return `${d.getFullYear()}-W${pad2(week)}`;
}

export function hourBucket(hour: number): HourBucket {
  if (hour >= 5 && hour < 9) return "morning";
  if (hour >= 9 && hour < 17) return "noon";
  if (hour >= 17 && hour < 19) return "dusk";
  return "night";
}

export interface MinuteTick {
  now: Date;
  bucket: HourBucket;
}

function tick(): MinuteTick {
  const now = new Date();
  return { now, bucket: hourBucket(now.getHours()) };
}

/**
 * Gives the current moment and its bucket at once and then every 60 s (not aligned to the
 * minute). Returns the function that stops it.
 */
export function minuteClock(onTick: (tick: MinuteTick) => void): () => void {
  onTick(tick());
  const timer = setInterval(() => onTick(tick()), 60_000);
  return () => clearInterval(timer);
}
