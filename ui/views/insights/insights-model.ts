// Texts of the insights and the narrow week summary, and the insights switch.
import { Keys, LocalStore } from "../../data/local-store";
import type { Digest, Insight } from "../../data/records";
import { toggleInsights } from "../../data/service";
import { refill, store } from "../../data/store";
import { periodText } from "../digest/digest-model";

export function insightsOn(): boolean {
  return LocalStore.get(Keys.insights) === "1";
}

/**
 * Sets the switch here at once and on the service; resolves to the service's
 * new list, which also replaces the store's. A failed request leaves the
 * switch as set and rejects.
 */
export async function switchInsights(on: boolean): Promise<Insight[]> {
  LocalStore.set(Keys.insights, on ? "1" : "0");
  const items = await toggleInsights(on);
  refill(store.insights, items);
  return items;
}

/** "来自「…」" for a source pill: the first `max` characters, with "…" when cut (or always). */
export function sourcePillText(content: string, max: number, alwaysEllipsis = false): string {
  const chars = [...content];
  const cut = chars.length > max;
  return "来自「" + chars.slice(0, max).join("") + (cut || alwaysEllipsis ? "…" : "") + "」";
}

/** Year and month of both ends: "2026-11 – 2026-12". */
export function windowText(window: Insight["compareWindow"] | undefined): string {
  return `${(window?.start ?? "").slice(0, 7)} – ${(window?.end ?? "").slice(0, 7)}`;
}

/** "{count} 条 · {category}" for the largest category (the first among equals), or "—". */
export function topCategoryText(byCategory: Record<string, number> | undefined): string {
  let best: [string, number] | null = null;
  for (const [name, count] of Object.entries(byCategory ?? {})) if (!best || count > best[1]) best = [name, count];
  return best ? `${best[1]} 条 · ${best[0]}` : "—";
}

/** The narrow header's subtitle: the week of the month and the digest's period. */
export function weekSubtitle(digest: Pick<Digest, "periodStart" | "periodEnd">, today: Date = new Date()): string {
  const period = periodText(digest);
  return period ? `第 ${Math.ceil(today.getDate() / 7)} 周 · ${period}` : "每周回顾";
}
