import { describe, expect, it } from "vitest";
import type { CombItem } from "../../data/records";
import { fragment } from "../../data/testing/fixtures";
import { nextStatus, passageCandidate, progress, quoteSegments, quoteTextOf, renamedTitle, splitOffText } from "./comb-model";

const pile = (id: string, quoteStart?: number, quoteEnd?: number, extra: Partial<CombItem> = {}): CombItem => ({
  id,
  quoteStart,
  quoteEnd,
  status: "todo",
  spawned: false,
  thoughts: [],
  ...extra,
});

const text = "0123456789abcdefghijklmnopqrstuvwxyz";
const shape = (content: string, items: CombItem[]) =>
  quoteSegments(content, items).map((s) => (s.kind === "quote" ? `[${s.item.id}:${s.text}]` : s.text)).join("");

describe("quote segments", () => {
  it.each([
    ["no piles", [], text],
    ["one passage", [pile("a", 10, 20)], "0123456789[a:abcdefghij]klmnopqrstuvwxyz"],
    ["10–20 and 15–30 overlap: only the first is drawn", [pile("b", 15, 30), pile("a", 10, 20)], "0123456789[a:abcdefghij]klmnopqrstuvwxyz"],
    ["equal starts 10–30 and 10–20: the longer is drawn", [pile("s", 10, 20), pile("l", 10, 30)], "0123456789[l:abcdefghijklmnopqrst]uvwxyz"],
    ["touching ends: both", [pile("a", 0, 10), pile("b", 10, 12)], "[a:0123456789][b:ab]cdefghijklmnopqrstuvwxyz"],
    ["a passage to the end leaves no last segment", [pile("a", 30, 36)], "0123456789abcdefghijklmnopqrst[a:uvwxyz]"],
    ["free piles and empty passages are not drawn", [pile("f", undefined, undefined, { free: true }), pile("e", 5, 5)], text],
  ])("%s", (_n, items, drawn) => expect(shape(text, items)).toBe(drawn));

  it("keeps the text whole and in order", () => {
    const items = [pile("a", 3, 9), pile("b", 5, 12), pile("c", 20, 25)];
    expect(quoteSegments(text, items).map((s) => s.text).join("")).toBe(text);
  });
});

describe("passage candidates", () => {
  const items = [pile("a", 10, 20)];
  it.each([
    ["one character", 0, 1, "0", "none"],
    ["spaces and one character", 0, 4, "  x ", "none"],
    ["an empty range", 5, 5, "ab", "none"],
    ["overlapping an existing passage", 15, 25, "fghijklmno", "overlap"],
    ["around an existing passage", 5, 25, "56789abcdefghijklmno", "overlap"],
    ["touching its end", 20, 25, "klmno", "ok"],
    ["touching its start", 5, 10, "56789", "ok"],
  ])("%s", (_n, start, end, selected, kind) => expect(passageCandidate(start, end, selected, items).kind).toBe(kind));

  it("sends the passage trimmed and cut to 600 characters", () => {
    expect(quoteTextOf("  一段 ")).toBe("一段");
    expect(quoteTextOf(" " + "字".repeat(700))).toHaveLength(600);
  });
});

describe("status, title, progress", () => {
  it.each([
    ["todo", "thinking"],
    ["thinking", "done"],
    ["done", "todo"],
    ["odd", "todo"],
  ])("%s → %s", (from, to) => expect(nextStatus(from)).toBe(to));

  it.each([
    ["旧", " 新题 ", "新题"],
    ["旧", "  ", null],
    ["旧", " 旧 ", null],
    ["旧", "长".repeat(130), "长".repeat(120)],
  ])("renaming %j to %j", (current, typed, title) => expect(renamedTitle(current, typed)).toBe(title));

  it("counts done piles, and none for no piles", () => {
    expect(progress([])).toEqual({ done: 0, total: 0 });
    expect(progress([pile("a", 0, 2, { status: "done" }), pile("b", 2, 4)])).toEqual({ done: 1, total: 2 });
  });
});

describe("the text of a pile split off", () => {
  const long = fragment("f", { content: "今天和老王聊了新版首页的改版方向，三个问题要想清楚" });

  it("a free pile without thoughts gives two lines", () => {
    expect(splitOffText(long, pile("p", undefined, undefined, { free: true, title: "首页改版" }))).toBe("【梳理拆出】今天和老王聊了新版首页的改版方向，三个问\n首页改版");
  });

  it("prefers the deep title, then the title, and lists each thought", () => {
    const withDeep = { ...long, deep: { title: "首页改版" }, title: "标题" };
    const item = pile("q", 0, 4, {
      quoteText: "今天和老王",
      thoughts: [
        { id: "t1", who: "风险", txt: "人手不够" },
        { id: "t2", who: "方向", txt: "先做移动端" },
      ],
    });
    expect(splitOffText(withDeep, item)).toBe("【梳理拆出】首页改版\n今天和老王\n· 风险：人手不够\n· 方向：先做移动端");
    expect(splitOffText({ ...long, title: "标题" }, item).split("\n")[0]).toBe("【梳理拆出】标题");
  });
});
