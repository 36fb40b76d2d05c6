// Texts and counts of the weekly digest, apart from drawing it.
import type { AccountSettings, Digest, DigestEntry } from "../../data/records";

/** "2026-03-02" → "03.02": month and day with the first hyphen as a dot. */
export function periodSide(date: string): string {
  return date.slice(5, 10).replace("-", ".");
}

/** "03.02 – 03.08", or empty unless both ends are set. */
export function periodText(digest: Pick<Digest, "periodStart" | "periodEnd">): string {
  if (!digest.periodStart || !digest.periodEnd) return "";
  return `${periodSide(digest.periodStart)} – ${periodSide(digest.periodEnd)}`;
}

export function consumedCount(entries: readonly DigestEntry[]): number {
  return entries.filter((e) => e.consumed).length;
}

export function sourceCountText(entry: DigestEntry): string {
  return `来自 ${entry.sourceFragIds?.length ?? 0} 条碎片`;
}

/** What the narrow tab says while no digest has arrived: when the next one comes, by the account's settings. */
export function sealedText(settings: Pick<AccountSettings, "weeklyDigest" | "deliveryTime">): string {
  if (!settings.weeklyDigest) return "已不再每周寄送 · 可在设置里恢复";
  return settings.deliveryTime === "周日 20:00" ? "封好了。周日晚上送到，你可以到时候拆。" : "封好了。周一早上送到，你可以到时候拆。";
}

const NEUTRAL = { v: 0.5, a: 0.5, confidence: 0 };

/**
 * The digest's mood, or the unsure middle when it has none or when the user
 * switched the mood cover off ("心情氛围封面").
 */
export function moodOf(digest: Digest, moodCover = true): { v: number; a: number; confidence: number } {
  const m = digest.moodCoord;
  if (!moodCover) return NEUTRAL;
  const num = (x: unknown, fallback: number) => (typeof x === "number" && Number.isFinite(x) ? x : fallback);
  return m ? { v: num(m.v, 0.5), a: num(m.a, 0.5), confidence: num(m.confidence, 0) } : { v: 0.5, a: 0.5, confidence: 0 };
}
