import { describe, expect, it } from "vitest";
import type { Entity } from "../../data/records";
import { fragment } from "../../data/testing/fixtures";
import { sourceLinkText } from "../../shared/source-link";
import { kindLabel, mentionsOf, mergeQuestions } from "./entity-model";

describe("entities", () => {
  it.each([
    ["person", "人物"],
    ["project", "项目事务"],
    ["item", "物品选型"],
    ["concept", "概念想法"],
    ["place", ""],
    [undefined, ""],
  ])("labels the kind %s as %j", (type, label) => {
    expect(kindLabel(type)).toBe(label);
  });

  it.each([
    ["exactly 12 characters", "一二三四五六七八九十一二", "「一二三四五六七八九十一二」›"],
    ["13 characters", "一二三四五六七八九十一二三", "「一二三四五六七八九十一二…」›"],
    ["a character outside the basic plane is never cut", "😀".repeat(13), "「" + "😀".repeat(12) + "…」›"],
  ])("cites a content of %s", (_name, content, link) => {
    expect(sourceLinkText(content, content)).toBe(link);
  });

  it("cites a titled fragment by its title, with the ellipsis judged by the content", () => {
    expect(sourceLinkText("短标题", "一二三四五六七八九十一二三")).toBe("「短标题…」›");
  });

  it("finds an entity's mentions oldest first", () => {
    const list = [
      fragment("b", { entityRefs: ["e1"], capturedAt: "2026-03-05T08:00:00.000Z" }),
      fragment("x", { entityRefs: ["e2"], capturedAt: "2026-03-01T08:00:00.000Z" }),
      fragment("a", { entityRefs: ["e2", "e1"], capturedAt: "2026-03-02T08:00:00.000Z" }),
    ];
    expect(mentionsOf("e1", list).map((f) => f.id)).toEqual(["a", "b"]);
  });

  it("asks every pending candidate of every entity, in collection order", () => {
    const entity = (id: string, names: string[]): Entity => ({
      id, displayName: id, type: "person", mentionCount: 3, lastMentionAt: "", aliases: [],
      pendingMergeCandidates: names.map((name) => ({ name, fragCount: 1 })),
    });
    expect(mergeQuestions([entity("e1", ["王总", "小王"]), entity("e2", []), entity("e3", ["李哥"])]).map((q) => [q.entityId, q.name])).toEqual([
      ["e1", "王总"],
      ["e1", "小王"],
      ["e3", "李哥"],
    ]);
  });
});
