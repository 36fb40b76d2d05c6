// How far a topic has grown: five stages by its size, the progress within the
// current one and the hint that names what comes next.

import type { Topic } from "../../data/records";

export const STAGES = [
  { name: "芽", upper: 5 },
  { name: "苗", upper: 15 },
  { name: "木", upper: 40 },
  { name: "林", upper: 120 },
  { name: "森", upper: Infinity },
] as const;

const LAST = STAGES.length - 1;

export interface Growth {
  stage: number;
  name: string;
  /** 0 to 1 within the stage; 1 in the last one. */
  progress: number;
  hint: string;
}

/** A topic's size: its peak, else its member count. */
export function topicSize(topic: Pick<Topic, "peakCount" | "memberCount">): number {
  const n = typeof topic.peakCount === "number" ? topic.peakCount : topic.memberCount;
  return typeof n === "number" && Number.isFinite(n) ? n : 0;
}

export function stageOf(n: number): number {
  let stage = 0;
  while (stage < LAST && n > STAGES[stage].upper) stage++;
  return stage;
}

export function growthOf(n: number): Growth {
  const stage = stageOf(n);
  const name = STAGES[stage].name;
  if (stage === LAST) return { stage, name, progress: 1, hint: "已长成森 · 毕业归档将在后续版本启用" };
  const upper = STAGES[stage].upper;
  const lower = stage === 0 ? 0 : STAGES[stage - 1].upper;
  const progress = Math.min(1, Math.max(0, (n - lower) / (upper - lower)));
  const remaining = Math.max(1, upper + 1 - n);
  let hint = `距『${STAGES[stage + 1].name}』还差 ${remaining} 条`;
  if (stage === 3) hint += " · 长成森后，历史存量会自动归档成文档";
  return { stage, name, progress, hint };
}
