// What the entities screens derive from the store: kind labels, an entity's
// mentions in time order and the merge questions still open.

import { plainFromFormatted } from "../../shared/render";
import type { Entity, Fragment } from "../../data/records";

export const KIND_LABELS: Record<string, string> = {
  person: "人物",
  project: "项目事务",
  item: "物品选型",
  concept: "概念想法",
};

/** Any other kind shows no label. */
export function kindLabel(type: string | undefined): string {
  return (type && KIND_LABELS[type]) || "";
}

/** The fragments that mention the entity, oldest first. */
export function mentionsOf(entityId: string, fragments: readonly Fragment[]): Fragment[] {
  return fragments
    .filter((f) => Array.isArray(f.entityRefs) && f.entityRefs.includes(entityId))
    .sort((a, b) => {
      const x = String(a.capturedAt ?? "");
      const y = String(b.capturedAt ?? "");
      return x < y ? -1 : x > y ? 1 : 0;
    });
}

export function fragmentText(f: Fragment): string {
  return f.formatted ? plainFromFormatted(f.formatted) : f.content;
}

/** "2026.03 · 09:05" in local time. */
export function timelineStamp(capturedAt: string, clock: string): string {
  const d = new Date(capturedAt);
  if (Number.isNaN(d.getTime())) return clock;
  return `${d.getFullYear()}.${String(d.getMonth() + 1).padStart(2, "0")} · ${clock}`;
}

export interface MergeQuestion {
  entityId: string;
  name: string;
  fragCount: number;
}

export const questionKey = (q: Pick<MergeQuestion, "entityId" | "name">) => q.entityId + "\u001f" + q.name;

/** Every pending merge candidate of every entity, in collection order. */
export function mergeQuestions(entities: readonly Entity[]): MergeQuestion[] {
  return entities.flatMap((e) =>
    (Array.isArray(e.pendingMergeCandidates) ? e.pendingMergeCandidates : []).map((c) => ({ entityId: e.id, name: c.name, fragCount: c.fragCount })),
  );
}

/** The narrow list's initials cycle through five backgrounds by row. */
export const INITIAL_COLOURS = ["var(--color-brand-soft)", "var(--color-amber-soft)", "#e7f6ef", "#fdeef2", "#f2efe8"];

export function initialOf(name: string): string {
  return Array.from(name ?? "")[0] ?? "";
}
