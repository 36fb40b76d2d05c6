// What the stream shows, independent of how it is drawn: days, due memos and
// the delivery line for captures the service has not received.

import { dayOffsetLabel, dayOffsetsFrom } from "../shared/time-labels";
import type { Fragment, Memo } from "../data/records";
import type { SyncStatus } from "../data/sync-status";
import { leastCardHeight } from "./card-model";
import { BOARD_FOOT, fillRoom, newestFirst } from "./day-board";

export interface DayGroup {
  offset: number;
  fragments: Fragment[];
}

/** The stream leaves archived fragments out; search and their topic still show them. */
export function streamFragments(fragments: readonly Fragment[]): Fragment[] {
  return fragments.filter((f) => f.state !== "archived");
}

/** Groups by local calendar day offset, today (0) first; store order inside a day. */
export function groupByDay(fragments: readonly Fragment[], now: Date = new Date()): DayGroup[] {
  const byOffset = new Map<number, Fragment[]>();
  const dayOffset = dayOffsetsFrom(now);
  for (const f of fragments) {
    const offset = dayOffset(f.capturedAt);
    let list = byOffset.get(offset);
    if (!list) byOffset.set(offset, (list = []));
    list.push(f);
  }
  return [...byOffset.entries()].sort((a, b) => a[0] - b[0]).map(([offset, list]) => ({ offset, fragments: list }));
}

export function dayLabel(offset: number): string {
  // A capture dated after today means a wrong clock somewhere; say so plainly.
  return offset < 0 ? `${-offset} 天后` : dayOffsetLabel(offset);
}

/** The calendar day `offset` days before now. */
export function dayOfOffset(offset: number, now: Date = new Date()): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - offset);
}

/** Between two days of the stream. */
export const DAY_GAP = 24;

/**
 * How many leading days the first frame draws (later days are drawn as they
 * come near the view): days are added until their cards, newest first at
 * their least heights, fill `room` px.
 */
export function eagerDayCount(days: readonly DayGroup[], room: number): number {
  let count = 0;
  let filled = 0;
  while (count < days.length && filled < room) {
    filled += fillRoom(newestFirst(days[count++].fragments).map(leastCardHeight), room - filled).height;
    filled += BOARD_FOOT + DAY_GAP;
  }
  return count;
}

/** A memo is due when its date is not later than today's date in UTC. */
export function isMemoDue(memo: Memo, now: Date = new Date()): boolean {
  return typeof memo.at === "string" && memo.at !== "" && memo.at <= now.toISOString().slice(0, 10);
}

export function deliveryLine(status: SyncStatus): string | null {
  if (status.kind === "sync-fail") return `有 ${status.pending} 条还没送到服务器，已存在本机，联网后会自动补发`;
  if (status.kind === "no-auth") return `没登录（或登录过期了），有 ${status.pending} 条已存在本机，登录后自动补发`;
  return null;
}

export function askQuestion(at: string | null | undefined): string {
  return "要" + (at ? `在 ${at} 挂个备忘吗` : "挂起来吗") + "？";
}

const MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"];

/** The narrow stream's sub line: month marker, day, " · ", hour:minutes. */
export function narrowStreamSubLine(now: Date): string {
  const minutes = String(now.getMinutes()).padStart(2, "0");
  return `${MONTHS[now.getMonth()]} ${now.getDate()} · ${now.getHours()}:${minutes}`;
}
