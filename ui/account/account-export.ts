// The data card's export and copy, outside the run: an export that asks for
// verification is not repeated, its refusal is toasted.

import { copyText, saveTextFile } from "../data/download";
import { exportAccount } from "../data/service";
import { messageOf } from "./account-rules";

export type ExportFormat = "markdown" | "json";

const TYPES: Record<ExportFormat, string> = {
  markdown: "text/markdown;charset=utf-8",
  json: "application/json",
};

export async function exportData(format: ExportFormat, say: (text: string) => void): Promise<void> {
  try {
    const { filename, content } = await exportAccount(format);
    const saved = await saveTextFile(filename, content, TYPES[format]);
    say("已生成 " + saved);
  } catch (e) {
    say(messageOf(e));
  }
}

export async function copyAllData(say: (text: string) => void): Promise<void> {
  let content: string;
  try {
    content = (await exportAccount("markdown")).content;
  } catch (e) {
    return say(messageOf(e));
  }
  say((await copyText(content)) ? "已复制全部碎片（Markdown）" : "复制失败");
}
