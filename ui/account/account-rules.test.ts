import { describe, expect, it } from "vitest";
import {
  backspaceTarget,
  groupThousands,
  joinLine,
  pasteIntoBoxes,
  syncLine,
  typeIntoBoxes,
  usageLines,
  verifyTarget,
} from "./account-rules";

const boxes = (s: string) => Array.from({ length: 6 }, (_, i) => (s[i] && s[i] !== "_" ? s[i] : ""));
const shown = (b: string[]) => b.map((d) => d || "_").join("");

describe("code boxes", () => {
  it.each([
    // boxes before, box typed into (from 0), its new text → boxes after, focus
    ["______", 0, "3", "3_____", 1],
    ["3_____", 1, "x7", "37____", 2], // letters are dropped
    ["12345_", 5, "6", "123456", 5], // the last box keeps the focus
    ["______", 0, "123456", "123456", 5], // an autofilled code fills every box
    ["______", 2, "98765", "__9876", 5], // as many as fit, the rest is dropped
    ["______", 1, "45", "_45___", 3], // several digits: focus after the last one filled
    ["123___", 1, "", "1_3___", 1], // a deletion empties only that box
    ["123___", 1, "ab", "1_3___", 1], // nothing but letters counts as a deletion
  ])("%s, box %i gets %j → %s, focus %i", (before, index, typed, after, focus) => {
    const change = typeIntoBoxes(boxes(before), index, typed);
    expect(shown(change.boxes)).toBe(after);
    expect(change.focus).toBe(focus);
  });

  it.each([
    ["12____", 2, 1], // empty box: back to the previous one
    ["12____", 1, null], // a filled box deletes its own digit
    ["______", 0, null], // nowhere before the first
  ])("backspace in %s at box %i moves to %s", (state, index, target) => {
    expect(backspaceTarget(boxes(state), index)).toBe(target);
  });

  it.each([
    ["您的验证码是 482 913，5 分钟内有效", "482913", 5],
    ["12-34", "1234__", 4],
    ["code 1234567890", "123456", 5],
  ])("pasting %j fills %s and focuses box %i", (text, after, focus) => {
    const change = pasteIntoBoxes(text)!;
    expect(shown(change.boxes)).toBe(after);
    expect(change.focus).toBe(focus);
  });

  it("a paste without digits changes nothing", () => {
    expect(pasteIntoBoxes("没有数字")).toBeNull();
  });
});

describe("verification target", () => {
  const phone = { kind: "phone" as const, value: "13800138000", masked: "138****8000" };
  const email = { kind: "email" as const, value: "a@b.cn", masked: "a***@b.cn" };
  it.each([
    ["a phone before an e-mail, whatever the order", [email, phone], "app", { kind: "phone", value: "13800138000", needCaptcha: true }],
    ["a phone without a captcha configured", [phone], null, { kind: "phone", needCaptcha: false }],
    ["an e-mail never needs the captcha", [email], "app", { kind: "email", masked: "a***@b.cn", needCaptcha: false }],
  ])("%s", (_name, idents, appId, expected) => {
    expect(verifyTarget({ idents }, appId)).toMatchObject(expected);
  });

  it("none without an identity", () => {
    expect(verifyTarget({ idents: [] }, "app")).toBeNull();
  });
});

describe("number and date lines", () => {
  it.each([
    [0, "0"],
    [999, "999"],
    [1000, "1,000"],
    [1234567, "1,234,567"],
  ])("groups %i as %s", (n, text) => {
    expect(groupThousands(n)).toBe(text);
  });

  it("joins with the local date and the grouped count", () => {
    const created = new Date(2025, 2, 9, 23, 30).toISOString();
    expect(joinLine(created, 12480)).toBe("2025 年 3 月 9 日加入 · 12,480 条碎片");
  });

  it.each([
    [null, "还没有同步记录。"],
    [{ at: "2026-06-21T10:25:00", ok: true }, "上次同步：5 分钟前。当前显示的是服务器上的数据。"],
    [{ at: "2026-06-21T10:25:00", ok: false, error: "" }, "上次同步失败（网络不通），正在后台自动重试；这期间看到的是本机缓存。"],
    [{ at: "2026-06-21T10:25:00", ok: false, error: "HTTP 502" }, "上次同步失败（HTTP 502），正在后台自动重试；这期间看到的是本机缓存。"],
  ])("sync line for %j", (state, text) => {
    expect(syncLine(state, new Date("2026-06-21T10:30:00"))).toBe(text);
  });

  it("sums the month's usage and sizes each bar against the limit", () => {
    const lines = usageLines({ limit: 200, byTask: [{ task: "分类", cost: 12.5 }, { task: "摘要", cost: 7.5 }] });
    expect(lines.total).toBe("20.00");
    expect(lines.limit).toBe("200.00");
    expect(lines.tasks.map((t) => t.percent)).toEqual([6.25, 3.75]);
    expect(lines.tasks.map((t) => t.cost)).toEqual(["12.50", "7.50"]);
  });

  it("a zero limit draws empty bars instead of dividing by zero", () => {
    expect(usageLines({ limit: 0, byTask: [{ task: "x", cost: 3 }] }).tasks[0].percent).toBe(0);
  });
});
