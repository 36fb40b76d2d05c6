import { describe, expect, it } from "vitest";
import type { Entity, Fragment } from "../data/records";
import { fragment } from "../data/testing/fixtures";
import { badgeFor, cardHeading, categoryChip, hourBandGradient, isLong, sidePhrases, splitHeading, stripItems } from "./card-model";

const f = (over: Partial<Fragment>): Fragment => fragment("f1", over);
const entities: Entity[] = [{ id: "e1", displayName: "老王", type: "person", mentionCount: 1, lastMentionAt: "", aliases: [], pendingMergeCandidates: [] }];

describe("badge rules", () => {
  it.each([
    ["processing", "unsaved", "pending", "还没存到本机 · 先别关闭程序"],
    ["processing", "rejected", "pending", "服务器没收下 · 原文在本机"],
    ["processing", "waiting", "pending", "还没送到服务器"],
    ["processing", null, "pending", "整理中 · 稍后自动更新"],
    ["ready", null, "ready", "已就绪"],
    ["archived", null, null, "已归档 · 仍可检索"],
    ["new", null, "stored", "待整理"],
    ["", null, "stored", "待整理"],
  ] as const)("state %s with badge %s → %s dot, %s", (state, badge, dot, text) => {
    expect(badgeFor(state, badge)).toMatchObject({ dot, text });
  });
});

describe("long cards", () => {
  it.each([
    [39, undefined, false],
    [40, undefined, true],
    [400, "# 整理过", false],
  ])("%s characters with formatted %s → long %s", (n, formatted, long) => {
    expect(isLong(f({ content: "字".repeat(n), formatted }))).toBe(long);
  });

  it("counts UTF-16 units, so 20 emoji are long", () => {
    expect(isLong(f({ content: "😀".repeat(20) }))).toBe(true);
  });
});

describe("card heading", () => {
  it.each([
    [{ deep: { title: "深读" }, entityRefs: ["e1"], title: "标题", category: "工作" }, "深读"],
    [{ entityRefs: ["e1"], title: "标题", category: "工作" }, "老王"],
    [{ entityRefs: ["missing"], title: "标题", category: "工作" }, "标题"],
    [{ category: "工作" }, "工作"],
    [{}, ""],
  ])("%o → %s", (over, heading) => {
    expect(cardHeading(f(over as Partial<Fragment>), entities)).toBe(heading);
  });

  it("splits only at a dot after the first character", () => {
    expect(splitHeading("周报·第三周")).toEqual(["周报", "第三周"]);
    expect(splitHeading("·开头")).toBeNull();
    expect(splitHeading("没有点")).toBeNull();
  });
});

describe("side column phrases", () => {
  const formatted = "**老王** 说 **预算** 要砍，**预算** 再议；** ** **排期** **风险** **人手** **第五个**";
  it("takes bold phrases once each, without empties, the entity and the heading, at most four", () => {
    expect(sidePhrases(f({ formatted, entityRefs: ["e1"], deep: { title: "排期" } }), entities)).toEqual(["预算", "风险", "人手", "第五个"]);
  });

  it.each(["幽默", "原味", "温和"])("is empty for the %s style", (style) => {
    expect(sidePhrases(f({ formatted, deep: { style } }), entities)).toEqual([]);
  });
});

describe("narrow card chip", () => {
  it.each([
    [{ category: "生活", state: "processing" }, "生活"],
    [{ state: "ready" }, "判断不出来"],
    [{ state: "processing" }, null],
  ])("%o → %s", (over, chip) => {
    expect(categoryChip(f(over))).toBe(chip);
  });
});

describe("hour band", () => {
  const at = (h: number) => new Date(2026, 4, 1, h, 30);
  it.each([
    [0, "linear-gradient(90deg, #1a2340, #c9a37a 30%, #c9a37a)"],
    [3, "linear-gradient(90deg, #1a2340, #c9a37a 50%, #c9a37a)"],
    [6, "linear-gradient(90deg, #1a2340, #c9a37a 70%, #c9a37a)"],
    [12, "linear-gradient(90deg, #9dc0e2, #86b6e6 50%, #86b6e6)"],
    [19, "linear-gradient(90deg, #e0a878, #3a3462 50%, #3a3462)"],
    [23, "linear-gradient(90deg, #3a3462, #1a2340 60%, #1a2340)"],
  ])("hour %s", (h, gradient) => {
    expect(hourBandGradient(at(h))).toBe(gradient);
  });
});

describe("attachment strip", () => {
  it.each([
    [0, 0, 0],
    [4, 4, 0],
    [7, 4, 3],
  ])("%s attachments show %s and +%s", (n, shown, more) => {
    const r = stripItems(Array.from({ length: n }, (_, i) => i));
    expect([r.shown.length, r.more]).toEqual([shown, more]);
  });
});
