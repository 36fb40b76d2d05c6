// The rules of the comb worksheet, apart from the markup: statuses, the text
// cut into plain and quoted segments, which selections may become a pile, and
// the text of a pile split off as a new capture.

import type { CombItem, Fragment } from "../../data/records";

export const STATUSES = ["todo", "thinking", "done"] as const;
export type CombStatus = (typeof STATUSES)[number];

export const STATUS_LABELS: Record<string, string> = { todo: "待梳理", thinking: "在想", done: "已想清" };

/** The next status of the cycle; after "done" (or anything unknown) comes "todo". */
export function nextStatus(status: string): CombStatus {
  const at = STATUSES.indexOf(status as CombStatus);
  return at < 0 ? "todo" : STATUSES[(at + 1) % STATUSES.length];
}

export const THOUGHT_KINDS = ["我的疑问", "方向", "风险", "老板意见", "以后再说"] as const;

export const FREE_PILE_TITLE = "这个方向关于…";
export const MAX_QUOTE = 600;
export const MAX_TITLE = 120;

export type Segment = { kind: "plain"; text: string; start: number } | { kind: "quote"; text: string; start: number; item: CombItem };

function hasPassage(item: CombItem): item is CombItem & { quoteStart: number; quoteEnd: number } {
  return typeof item.quoteStart === "number" && typeof item.quoteEnd === "number" && item.quoteEnd > item.quoteStart;
}

/**
 * The content as a run of segments. Passages are taken by start, the longer
 * first at equal starts; one that begins inside an earlier passage is left out
 * of the text (its pile stays listed).
 */
export function quoteSegments(content: string, items: readonly CombItem[]): Segment[] {
  const passages = items.filter(hasPassage).sort((a, b) => a.quoteStart - b.quoteStart || b.quoteEnd - a.quoteEnd);
  const out: Segment[] = [];
  let p = 0;
  for (const item of passages) {
    if (item.quoteStart < p) continue;
    const end = Math.min(item.quoteEnd, content.length);
    if (item.quoteStart >= end) continue;
    if (item.quoteStart > p) out.push({ kind: "plain", text: content.slice(p, item.quoteStart), start: p });
    out.push({ kind: "quote", text: content.slice(item.quoteStart, end), start: item.quoteStart, item });
    p = end;
  }
  if (p < content.length) out.push({ kind: "plain", text: content.slice(p), start: p });
  return out;
}

export type Candidate = { kind: "none" } | { kind: "overlap" } | { kind: "ok"; start: number; end: number; text: string };

/**
 * Whether a selection of [start, end) with the selected text may become a
 * pile. A passage touching an existing one only at an end is allowed.
 */
export function passageCandidate(start: number, end: number, selected: string, items: readonly CombItem[]): Candidate {
  if (selected.trim().length < 2 || end <= start) return { kind: "none" };
  const overlaps = items.some((i) => hasPassage(i) && start < i.quoteEnd && i.quoteStart < end);
  return overlaps ? { kind: "overlap" } : { kind: "ok", start, end, text: selected };
}

/** What the creation request sends as the passage's text. */
export function quoteTextOf(selected: string): string {
  return selected.trim().slice(0, MAX_QUOTE);
}

/** A free pile's new title, or null when nothing changes. */
export function renamedTitle(current: string | undefined, typed: string): string | null {
  const title = typed.trim().slice(0, MAX_TITLE);
  return !title || title === (current ?? "") ? null : title;
}

/** The text of a pile split off as a new capture. */
export function splitOffText(fragment: Fragment, item: CombItem): string {
  const heading = fragment.deep?.title || fragment.title || (fragment.content ?? "").slice(0, 20);
  const body = item.free ? item.title : item.quoteText;
  const thoughts = (item.thoughts ?? []).map((t) => `· ${t.who}：${t.txt}`).join("\n");
  return ["【梳理拆出】" + heading, body ?? "", thoughts].filter((line) => line !== "").join("\n");
}

export function progress(items: readonly CombItem[]): { done: number; total: number } {
  return { done: items.filter((i) => i.status === "done").length, total: items.length };
}
