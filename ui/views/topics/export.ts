// The topic export: a markdown document with the brief of the shown week and
// its groups, or every fragment of the topic.

import { monthDayText } from "../../shared/time-labels";
import type { Fragment, TopicBrief } from "../../data/records";
import { firstChars } from "../../shared/source-link";

/** "- [03/02] 标题：内容", month and day cut from the capture time's text. */
export function entryLine(f: Fragment): string {
  const at = String(f.capturedAt ?? "");
  const date = `${at.slice(5, 7)}/${at.slice(8, 10)}`;
  return `- [${date}] ${f.title ? f.title + "：" : ""}${f.content}`;
}

function sourceName(f: Fragment): string {
  return f.title || firstChars(f.content, 12);
}

export interface ExportInput {
  name: string;
  brief: TopicBrief | null;
  /** All of the topic's fragments, newest first. */
  fragments: readonly Fragment[];
  byId: (id: string) => Fragment | undefined;
  today: Date;
}

export function exportMarkdown({ name, brief, fragments, byId, today }: ExportInput): string {
  const found = (ids: readonly string[] | undefined) => (ids ?? []).map(byId).filter((f): f is Fragment => !!f);
  const lines = [`# ${name}`, "", `> Quillet · 主题导出 · ${monthDayText(today)}`, ""];
  if (brief?.sentences?.length) {
    lines.push("## 简报", "");
    for (const s of brief.sentences) lines.push(`- ${s.text}（出处：${found(s.fragIds).map(sourceName).join("、")}）`);
    lines.push("");
  }
  if (brief?.groups?.length) {
    for (const g of brief.groups) lines.push(`## ${g.name}`, "", ...found(g.fragIds).map(entryLine), "");
  } else {
    lines.push("## 全部记录", "", ...fragments.map(entryLine), "");
  }
  return lines.join("\n");
}
