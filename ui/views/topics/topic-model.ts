// What the topics screen derives from the store for one topic: its fragments,
// its weeks and their labels, the brief shown, its open memos and its events.

import { weekKey } from "../../shared/time-labels";
import type { Fragment, Memo, Topic, TopicBrief, TopicEvent } from "../../data/records";

export const MAX_WEEKS = 12;

export function shownName(topic: Pick<Topic, "name" | "displayName">): string {
  return topic.displayName || topic.name;
}

const capturedText = (f: Fragment) => String(f.capturedAt ?? "");

export function newestFirst(fragments: readonly Fragment[]): Fragment[] {
  return fragments.slice().sort((a, b) => (capturedText(a) < capturedText(b) ? 1 : capturedText(a) > capturedText(b) ? -1 : 0));
}

/** Fragments whose category is the given name, newest first. */
export function fragmentsInCategory(fragments: readonly Fragment[], name: string): Fragment[] {
  return newestFirst(fragments.filter((f) => f.category === name));
}

export function weekFragments(fragments: readonly Fragment[], week: string): Fragment[] {
  return fragments.filter((f) => weekKey(f.capturedAt) === week);
}

/** The current week and every week of the fragments, newest first, at most twelve. */
export function selectableWeeks(fragments: readonly Fragment[], currentWeek: string): string[] {
  const weeks = new Set<string>([currentWeek]);
  for (const f of fragments) {
    const key = weekKey(f.capturedAt);
    if (key) weeks.add(key);
  }
  return [...weeks].sort((a, b) => (a < b ? 1 : a > b ? -1 : 0)).slice(0, MAX_WEEKS);
}

/** "03.02" from "2026-03-02T…". */
function monthDayOf(capturedAt: string): string {
  return capturedAt.slice(5, 10).replace("-", ".");
}

/** "本周", else the first and last capture dates of the week, else the key itself. */
export function weekLabel(week: string, currentWeek: string, inWeek: readonly Fragment[]): string {
  if (week === currentWeek) return "本周";
  if (!inWeek.length) return week;
  const times = inWeek.map(capturedText).sort();
  return `${monthDayOf(times[0])} – ${monthDayOf(times[times.length - 1])}`;
}

/** Moves one step through the weeks (newest first): -1 is newer, +1 older; null at the end. */
export function stepWeek(weeks: readonly string[], shown: string, step: -1 | 1): string | null {
  const at = weeks.indexOf(shown);
  const next = at < 0 ? -1 : at + step;
  return next >= 0 && next < weeks.length ? weeks[next] : null;
}

export interface PastBrief {
  week: string;
  brief: TopicBrief | null;
  pending: boolean;
}

export function shownBrief(topic: Topic, week: string, currentWeek: string, past: PastBrief | null): TopicBrief | null {
  if (week === currentWeek) return topic.brief ?? null;
  return past && past.week === week ? past.brief : null;
}

export function briefLoading(week: string, currentWeek: string, past: PastBrief | null): boolean {
  return week !== currentWeek && (!past || past.week !== week || past.pending);
}

/** The store's memos whose fragment belongs to the topic. */
export function openMemosOf(topic: Topic, memos: readonly Memo[], fragments: readonly Fragment[]): Memo[] {
  const inTopic = new Set(fragments.filter((f) => f.category === topic.name).map((f) => f.id));
  return memos.filter((m) => !!m.fragmentId && inTopic.has(m.fragmentId));
}

export const EVENT_LABELS: Record<string, string> = {
  born: "诞生",
  merged: "并入",
  split: "分出",
  died: "消亡",
  renamed: "改名",
};

export interface EventRow {
  event: TopicEvent;
  /** Position in the topic's events, oldest 0: what an undo sends. */
  index: number;
  label: string;
  detail: string;
}

function eventDetail(event: TopicEvent, topic: Topic): string {
  if (event.type === "renamed" && "prevName" in event) return `「${event.prevName ?? topic.name}」→「${event.newName ?? ""}」`;
  if (event.type === "merged" && typeof event.movedCount === "number") return `并入了 ${event.movedCount} 条碎片`;
  if (!event.relatedTopicIds?.length) return `「${shownName(topic)}」`;
  return "";
}

/** The topic's events, newest first, each with the index an undo sends. */
export function eventRows(topic: Topic): EventRow[] {
  const events = Array.isArray(topic.events) ? topic.events : [];
  return events
    .map((event, index) => ({ event, index, label: EVENT_LABELS[event.type] ?? event.type, detail: eventDetail(event, topic) }))
    .reverse();
}
