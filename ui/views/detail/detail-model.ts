// What the fragment sheets show, apart from the markup: derived lists, the
// processing steps, provenance rows and the correction each edit sends.

import { clockText, monthDayText } from "../../shared/time-labels";
import { isPlaceholderId, type Entity, type Fragment, type Topic } from "../../data/records";
import type { Correction } from "../../data/service";

const CHANNEL_LABELS: Record<string, string> = {
  hotkey: "速记",
  clipboard: "剪贴板",
  share: "分享",
  voice: "语音速记",
  image: "截图识字",
  link: "链接",
  import: "批量导入",
};

/** The shown name of a capture channel; an unknown channel shows as it is. */
export function channelLabel(channel: string | undefined): string {
  return (channel && CHANNEL_LABELS[channel]) || channel || "";
}

/** Every fragment sharing the opened one's merge group, itself included; empty without a group. */
export function mergeGroupOf(fragment: Fragment, fragments: readonly Fragment[]): Fragment[] {
  const group = fragment.mergeGroupId;
  if (!group) return [];
  return fragments.filter((f) => f.mergeGroupId === group);
}

/**
 * Other fragments scored 2 per shared tag and 3 per shared entity; the best
 * three above zero, equal scores in store order.
 */
export function relatedFragments(fragment: Fragment, fragments: readonly Fragment[], limit = 3): Fragment[] {
  const tags = new Set(fragment.tags ?? []);
  const refs = new Set(fragment.entityRefs ?? []);
  if (!tags.size && !refs.size) return [];
  const scored: { f: Fragment; score: number; at: number }[] = [];
  fragments.forEach((f, at) => {
    if (f.id === fragment.id) return;
    let score = 0;
    for (const t of f.tags ?? []) if (tags.has(t)) score += 2;
    for (const r of f.entityRefs ?? []) if (refs.has(r)) score += 3;
    if (score > 0) scored.push({ f, score, at });
  });
  scored.sort((a, b) => b.score - a.score || a.at - b.at);
  return scored.slice(0, limit).map((s) => s.f);
}

/** "2026 年 3月7日 · 09:05": the sheets' capture line. */
export function captureLine(capturedAt: string): string {
  const d = new Date(capturedAt);
  if (Number.isNaN(d.getTime())) return "";
  return `${d.getFullYear()} 年 ${monthDayText(d)} · ${clockText(d)}`;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** "2026-03-07 09:05" in local time: the provenance row "记录于". */
export function recordedAtText(capturedAt: string): string {
  const d = new Date(capturedAt);
  if (Number.isNaN(d.getTime())) return "";
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

export interface Step {
  act: string;
  detail: string;
  meta?: string;
}

/** The detail line of the classification step. */
export function classifyDetail(f: Fragment): string {
  const tags = (f.tags ?? []).filter(Boolean);
  if (f.state === "ready" && !f.category) {
    const raw = f.categoryRaw ? [`（AI 原话：${f.categoryRaw}）`] : [];
    return ["判断不出来", ...raw, ...tags].join("、");
  }
  const parts = [f.category ?? "", ...tags].filter(Boolean);
  return parts.length ? parts.join("、") : "—";
}

/** "系统对它做了什么": the steps in the order they happened. */
export function systemSteps(f: Fragment, mergeGroupSize: number): Step[] {
  const steps: Step[] = [{ act: "落盘", detail: "原文入库，哈希恒定，此后任何流程不再改动它", meta: clockText(f.ingestedAt) || undefined }];
  const model = f.modelVersion || undefined;
  if (f.mediaType === "voice") steps.push({ act: "转写", detail: "语音异步转文本，原始音频保留", meta: model });
  if (f.mediaType === "image") steps.push({ act: "识字", detail: "图片异步提取文字，原图保留", meta: model });
  if (f.state === "processing") {
    steps.push({ act: "排队中", detail: "待整理" });
  } else {
    steps.push({ act: "嵌入", detail: "生成语义向量 · " + (f.processLocation === "local" ? "本机处理" : "云端处理"), meta: model });
    steps.push({ act: "分类打标", detail: classifyDetail(f), meta: f.promptVersion || undefined });
  }
  if (f.mergeGroupId) {
    const n = Math.max(0, mergeGroupSize - 1);
    steps.push({ act: "合并", detail: `与同语义的 ${n} 条历史碎片聚合，原文全部保留`, meta: "语义去重" });
  }
  return steps;
}

export interface Row {
  label: string;
  value: string;
}

/** "溯源": where, how and when the fragment came in. */
export function provenanceRows(f: Fragment): Row[] {
  return [
    { label: "来源", value: f.sourceApp || "未知来源" },
    { label: "通道", value: channelLabel(f.channel) },
    { label: "记录于", value: recordedAtText(f.capturedAt) },
    { label: "摄入于", value: clockText(f.ingestedAt) },
    { label: "处理位置", value: f.processLocation === "local" ? "本机（原文未出这台电脑）" : "云端" },
  ];
}

/** The line the understanding block holds while the fragment is being processed. */
export function processingLine(f: Fragment): string {
  return isPlaceholderId(f.id) ? "还没送到服务器，联网后自动补发" : "待整理";
}

/** The category chip: its text, whether it is the dashed "no category" chip, and its hover title. */
export function categoryChipOf(f: Fragment): { text: string; empty: boolean; title: string } {
  if (f.category) return { text: f.category, empty: false, title: "点此改类别" };
  return { text: f.state === "ready" ? "判断不出来" : "归个类", empty: true, title: "点此归类" };
}

/** One chip per distinct topic name, in store order. */
export function topicNames(topics: readonly Topic[]): string[] {
  return [...new Set(topics.map((t) => t.name).filter(Boolean))];
}

/** The entities of the fragment that the store knows, with their display names. */
export function knownEntities(f: Fragment, entities: readonly Entity[]): Entity[] {
  const out: Entity[] = [];
  for (const id of f.entityRefs ?? []) {
    const e = entities.find((x) => x.id === id);
    if (e) out.push(e);
  }
  return out;
}

/** What a memo hung from the sheet says: the summary, or the first 16 characters. */
export function memoWhat(f: Fragment): string {
  return f.summary || (f.content ?? "").slice(0, 16);
}

// ---- corrections ----------------------------------------------------------

/** A chosen category chip: nothing when it is the current one. */
export function chosenCategory(f: Fragment, chosen: string): Correction | null {
  if (chosen === (f.category ?? "")) return null;
  return { field: "category", oldValue: f.category ?? "", newValue: chosen };
}

/** A typed category: any non-blank text, even the current one. */
export function typedCategory(f: Fragment, typed: string): Correction | null {
  const value = typed.trim();
  return value ? { field: "category", oldValue: f.category ?? "", newValue: value } : null;
}

export function addedTag(typed: string): Correction | null {
  const value = typed.trim();
  return value ? { field: "tag-add", newValue: value } : null;
}

/** A rewritten summary: only a non-blank text that differs from the current one. */
export function editedSummary(f: Fragment, edited: string): Correction | null {
  const value = edited.trim();
  if (!value || edited === (f.summary ?? "")) return null;
  return { field: "summary", newValue: value };
}

/** The narrow sheet's prompt answer: nothing when cancelled, blank or unchanged. */
export function promptedCategory(f: Fragment, answer: string | null): Correction | null {
  if (answer === null) return null;
  const value = answer.trim();
  if (!value || value === (f.category ?? "")) return null;
  return { field: "category", oldValue: f.category ?? "", newValue: value };
}

// ---- the narrow sheet -----------------------------------------------------

export function narrowTopLine(f: Fragment): string {
  const base = captureLine(f.capturedAt);
  if (f.category) return `${base} · ${f.category}`;
  return f.state === "ready" ? `${base} · 判断不出来` : base;
}

export function narrowTitle(f: Fragment): string {
  return f.title || f.category || "碎片";
}

export function narrowUnderstanding(f: Fragment): string {
  const tags = (f.tags ?? []).filter(Boolean);
  return (f.summary || "摘要生成中。") + (tags.length ? ` 标签：${tags.join("、")}。` : "");
}

export function narrowProcessingRows(f: Fragment): Row[] {
  return [
    { label: "落库时刻", value: clockText(f.ingestedAt) },
    { label: "状态", value: f.state === "processing" ? "排队待整理" : "已整理" },
    { label: "处理位置", value: (f.processLocation === "local" ? "本机" : "云端") + " · " + (f.modelVersion || "—") },
  ];
}

/** Text inputs ignore Enter and Escape while an input method is composing. */
export function composing(e: { nativeEvent: { isComposing?: boolean; keyCode?: number } }): boolean {
  return e.nativeEvent.isComposing === true || e.nativeEvent.keyCode === 229;
}
