// Rules of the account panel and the settings screen that need no screen:
// the code boxes, the verification target, the number and date lines.

import type { IdentKind, Me } from "../data/service";
import type { SyncState, Usage } from "../data/records";
import { relativeTime } from "../shared/time-labels";

export const CODE_LENGTH = 6;

export interface BoxesChange {
  boxes: string[];
  /** The box to focus next. */
  focus: number;
}

/**
 * What typing `typed` into box `index` makes of the boxes. Only digits count;
 * nothing left empties the box; several digits fill this box and the following ones.
 */
export function typeIntoBoxes(boxes: readonly string[], index: number, typed: string): BoxesChange {
  const next = [...boxes];
  const digits = typed.replace(/\D/g, "");
  if (!digits) {
    next[index] = "";
    return { boxes: next, focus: index };
  }
  const room = digits.slice(0, CODE_LENGTH - index);
  for (let i = 0; i < room.length; i++) next[index + i] = room[i];
  const last = index + room.length - 1;
  const focus = room.length === 1 && index < CODE_LENGTH - 1 ? index + 1 : Math.min(last + 1, CODE_LENGTH - 1);
  return { boxes: next, focus };
}

/** Backspace in an empty box other than the first goes back one box; otherwise nothing moves. */
export function backspaceTarget(boxes: readonly string[], index: number): number | null {
  return boxes[index] === "" && index > 0 ? index - 1 : null;
}

/** A paste anywhere: the first six digits replace all boxes; none leaves them as they are. */
export function pasteIntoBoxes(text: string): BoxesChange | null {
  const digits = text.replace(/\D/g, "").slice(0, CODE_LENGTH);
  if (!digits) return null;
  const boxes = Array.from({ length: CODE_LENGTH }, (_, i) => digits[i] ?? "");
  return { boxes, focus: Math.min(digits.length, CODE_LENGTH - 1) };
}

export const emptyBoxes = () => Array.from({ length: CODE_LENGTH }, () => "");

export interface VerifyTarget {
  kind: IdentKind;
  value: string;
  masked: string;
  needCaptcha: boolean;
}

/** Where a verification code goes: the first phone, else the first e-mail; none without identities. */
export function verifyTarget(me: Pick<Me, "idents">, appId: string | null): VerifyTarget | null {
  const ident = me.idents.find((i) => i.kind === "phone") ?? me.idents.find((i) => i.kind === "email");
  if (!ident) return null;
  return { kind: ident.kind, value: ident.value, masked: ident.masked, needCaptcha: ident.kind === "phone" && !!appId };
}

/** 12345 → "12,345". */
export function groupThousands(n: number): string {
  const digits = String(Math.trunc(Math.abs(n)));
  const grouped = digits.replace(/\B(?=(\d{3})+$)/g, ",");
  return n < 0 ? "-" + grouped : grouped;
}

/** "2026 年 3 月 9 日加入 · 1,024 条碎片", the date in local time. */
export function joinLine(createdAt: string, fragmentCount: number): string {
  const d = new Date(createdAt);
  const date = Number.isNaN(d.getTime()) ? "" : `${d.getFullYear()} 年 ${d.getMonth() + 1} 月 ${d.getDate()} 日加入 · `;
  return `${date}${groupThousands(fragmentCount)} 条碎片`;
}

export function messageOf(error: unknown, fallback = "操作失败"): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text || fallback;
}

/** The sync row's description for the last recorded outcome. */
export function syncLine(state: SyncState | null, now: Date = new Date()): string {
  if (!state) return "还没有同步记录。";
  if (state.ok) return `上次同步：${relativeTime(state.at, now)}。当前显示的是服务器上的数据。`;
  return `上次同步失败（${state.error || "网络不通"}），正在后台自动重试；这期间看到的是本机缓存。`;
}

export interface UsageLines {
  total: string;
  limit: string;
  tasks: { task: string; percent: number; cost: string }[];
}

/** The month's AI usage: the sum of the tasks' costs, and each task's share of the limit. */
export function usageLines(usage: Pick<Usage, "byTask" | "limit">): UsageLines {
  const items = usage.byTask ?? [];
  const sum = items.reduce((s, t) => s + (Number(t.cost) || 0), 0);
  const limit = Number(usage.limit) || 0;
  return {
    total: sum.toFixed(2),
    limit: limit.toFixed(2),
    tasks: items.map((t) => ({
      task: t.task,
      percent: limit > 0 ? Math.min(100, ((Number(t.cost) || 0) / limit) * 100) : 0,
      cost: (Number(t.cost) || 0).toFixed(2),
    })),
  };
}
