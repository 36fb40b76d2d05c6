// What the fragment cards show, kept apart from the markup so the rules can be tested alone.

import type { Badge as OutboxBadge } from "../data/outbox";
import type { Entity, Fragment } from "../data/records";

/** A fragment is long when it has no formatted text and 40 or more UTF-16 units of content. */
export function isLong(f: Fragment): boolean {
  return !f.formatted && (f.content ?? "").length >= 40;
}

/** The height of a wide stream card with formatted text or a long one: its size never depends on its content. */
export const FIXED_CARD_HEIGHT = 176;
/** No other wide stream card is lower: one line of text and the footer. */
export const LEAST_CARD_HEIGHT = 72;

/** The least height the wide stream draws the card of `f` at, before it is measured. */
export function leastCardHeight(f: Fragment): number {
  return f.formatted || isLong(f) ? FIXED_CARD_HEIGHT : LEAST_CARD_HEIGHT;
}

function firstEntityName(f: Fragment, entities: readonly Entity[]): string {
  const id = f.entityRefs?.[0];
  return (id && entities.find((e) => e.id === id)?.displayName) || "";
}

/** Heading of a card with formatted text: deep title, first entity, title, category, or empty. */
export function cardHeading(f: Fragment, entities: readonly Entity[]): string {
  return f.deep?.title || firstEntityName(f, entities) || f.title || f.category || "";
}

/** Splits a heading at a "·" that comes after its first character, for the dimmed dot. */
export function splitHeading(heading: string): [string, string] | null {
  const at = heading.indexOf("·", 1);
  return at > 0 ? [heading.slice(0, at), heading.slice(at + 1)] : null;
}

const QUIET_STYLES = new Set(["幽默", "原味", "温和"]);

/** Up to four phrases the formatted text sets in bold, for the wide card's side column. */
export function sidePhrases(f: Fragment, entities: readonly Entity[]): string[] {
  if (!f.formatted || QUIET_STYLES.has(f.deep?.style ?? "")) return [];
  const skip = new Set(["", firstEntityName(f, entities), cardHeading(f, entities)]);
  const found: string[] = [];
  for (const m of f.formatted.matchAll(/\*\*([^*]+)\*\*/g)) {
    const phrase = m[1].trim();
    if (!skip.has(phrase) && !found.includes(phrase)) found.push(phrase);
  }
  return found.slice(0, 4);
}

/** The right end of a stream card's footer: where it came from and when. */
export function sourceLabel(f: Fragment): string {
  return f.sourceApp || f.channel || "";
}

export type DotKind = "pending" | "ready" | "stored" | null;

export interface Badge {
  dot: DotKind;
  text: string;
  tone: "seal" | "quiet";
}

/** The badge of a fragment: the first rule that holds. */
export function badgeFor(state: string, badge: OutboxBadge): Badge {
  // Held only in memory because local storage is full: the user must not close the app yet.
  if (badge === "unsaved") return { dot: "pending", text: "还没存到本机 · 先别关闭程序", tone: "seal" };
  if (badge === "rejected") return { dot: "pending", text: "服务器没收下 · 原文在本机", tone: "seal" };
  if (badge === "waiting") return { dot: "pending", text: "还没送到服务器", tone: "seal" };
  if (state === "processing") return { dot: "pending", text: "整理中 · 稍后自动更新", tone: "seal" };
  if (state === "ready") return { dot: "ready", text: "已就绪", tone: "quiet" };
  if (state === "archived") return { dot: null, text: "已归档 · 仍可检索", tone: "quiet" };
  return { dot: "stored", text: "待整理", tone: "quiet" };
}

/** The narrow card's chip: the category, or "判断不出来" for a ready fragment without one. */
export function categoryChip(f: Fragment): string | null {
  if (f.category) return f.category;
  return f.state === "ready" ? "判断不出来" : null;
}

const BAND_STOPS: readonly [number, string][] = [
  [0, "#1a2340"],
  [6, "#c9a37a"],
  [9, "#9dc0e2"],
  [15, "#86b6e6"],
  [18, "#e0a878"],
  [20, "#3a3462"],
  [24, "#1a2340"],
];

/** The hour-coloured strip of the narrow card and detail band. */
export function hourBandGradient(time: string | Date): string {
  const h = new Date(time).getHours();
  let i = 0;
  while (i < BAND_STOPS.length - 2 && !(BAND_STOPS[i][0] <= h && h <= BAND_STOPS[i + 1][0])) i++;
  const [h0, c0] = BAND_STOPS[i];
  const [h1, c1] = BAND_STOPS[i + 1];
  const u = (h - h0) / (h1 - h0);
  return `linear-gradient(90deg, ${c0}, ${c1} ${Math.round(30 + 40 * u)}%, ${c1})`;
}

/** The attachments a strip shows, and how many it leaves out. */
export function stripItems<T>(attachments: readonly T[] | undefined): { shown: T[]; more: number } {
  const list = attachments ?? [];
  return { shown: list.slice(0, 4), more: Math.max(0, list.length - 4) };
}

/**
 * Everything a card shows, as one text. Records are merged in place, so a card
 * cannot tell a changed fragment by identity; it redraws when this text changes.
 */
export function cardSignature(f: Fragment): string {
  const deep = f.deep;
  return [
    f.id,
    f.state,
    f.capturedAt,
    f.content,
    f.formatted ?? "",
    f.title ?? "",
    f.category ?? "",
    (f.tags ?? []).join("\u0001"),
    (f.entityRefs ?? []).join("\u0001"),
    f.sourceApp ?? "",
    f.channel ?? "",
    (f.attachments ?? []).map((a) => a.id + "=" + (a.url ?? "")).join("\u0001"),
    deep ? [deep.title, deep.nature, deep.style].join("\u0001") : "",
  ].join("\u0000");
}
