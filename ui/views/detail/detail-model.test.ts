import { describe, expect, it } from "vitest";
import { fragment, ids } from "../../data/testing/fixtures";
import {
  channelLabel,
  chosenCategory,
  classifyDetail,
  editedSummary,
  memoWhat,
  mergeGroupOf,
  narrowTopLine,
  narrowUnderstanding,
  promptedCategory,
  provenanceRows,
  recordedAtText,
  relatedFragments,
  systemSteps,
  typedCategory,
} from "./detail-model";

describe("related fragments", () => {
  const opened = fragment("me", { tags: ["预算", "周会", "老王"], entityRefs: ["e1", "e2"] });

  it("ranks two shared entities (6) above two shared tags (4) and leaves out unrelated ones", () => {
    const tags = fragment("tags", { tags: ["预算", "周会"] });
    const entities = fragment("entities", { entityRefs: ["e1", "e2"] });
    const none = fragment("none", { tags: ["别的"] });
    expect(ids(relatedFragments(opened, [tags, none, entities, opened]))).toEqual(["entities", "tags"]);
  });

  it("keeps store order for equal scores and gives at most three", () => {
    const list = ["a", "b", "c", "d"].map((id) => fragment(id, { tags: ["预算"] }));
    const best = fragment("best", { tags: ["预算"], entityRefs: ["e1"] });
    expect(ids(relatedFragments(opened, [...list, best]))).toEqual(["best", "a", "b"]);
  });

  it("finds nothing for a fragment without tags or entities", () => {
    expect(relatedFragments(fragment("bare"), [fragment("x", { tags: ["预算"] })])).toEqual([]);
  });
});

describe("merge group", () => {
  it("holds every member of the group, the fragment itself included, and is empty without a group", () => {
    const a = fragment("a", { mergeGroupId: "g" });
    const list = [fragment("x"), a, fragment("b", { mergeGroupId: "g" }), fragment("c", { mergeGroupId: "h" })];
    expect(ids(mergeGroupOf(a, list))).toEqual(["a", "b"]);
    expect(mergeGroupOf(fragment("x"), list)).toEqual([]);
  });
});

describe("what the system did", () => {
  it.each([
    ["with a category, the category and tags", { category: "工作", tags: ["预算", ""] }, "工作、预算"],
    ["processing without anything", { state: "processing" }, "—"],
    ["ready without category, with the model's words", { categoryRaw: "像是购物清单", tags: ["猫粮"] }, "判断不出来、（AI 原话：像是购物清单）、猫粮"],
    ["ready without category or words", { tags: ["猫粮"] }, "判断不出来、猫粮"],
  ])("classification detail: %s", (_n, extra, detail) => {
    expect(classifyDetail(fragment("f", extra))).toBe(detail);
  });

  it("lists stored, embedded, classified and merged in order for an organised fragment", () => {
    const f = fragment("f", { category: "工作", modelVersion: "rule-engine-v1", promptVersion: "p1", processLocation: "local", mergeGroupId: "g" });
    const steps = systemSteps(f, 3);
    expect(steps.map((s) => s.act)).toEqual(["落盘", "嵌入", "分类打标", "合并"]);
    expect(steps[1]).toEqual({ act: "嵌入", detail: "生成语义向量 · 本机处理", meta: "rule-engine-v1" });
    expect(steps[3]).toEqual({ act: "合并", detail: "与同语义的 2 条历史碎片聚合，原文全部保留", meta: "语义去重" });
  });

  it("a fragment alone in its group still lists the merge with n = 0; processing only queues", () => {
    expect(systemSteps(fragment("f", { mergeGroupId: "g" }), 1).at(-1)!.detail).toBe("与同语义的 0 条历史碎片聚合，原文全部保留");
    const waiting = systemSteps(fragment("v", { state: "processing", mediaType: "voice" }), 0);
    expect(waiting.map((s) => [s.act, s.meta])).toEqual([
      ["落盘", expect.any(String)],
      ["转写", undefined],
      ["排队中", undefined],
    ]);
    expect(systemSteps(fragment("i", { mediaType: "image", modelVersion: "m" }), 0)[1]).toMatchObject({ act: "识字", meta: "m" });
  });
});

describe("provenance", () => {
  it.each([
    ["hotkey", "速记"],
    ["voice", "语音速记"],
    ["image", "截图识字"],
    ["import", "批量导入"],
    ["carrier-pigeon", "carrier-pigeon"],
  ])("channel %s reads %s", (channel, label) => expect(channelLabel(channel)).toBe(label));

  it("reads the local time padded, an unknown source and the cloud", () => {
    const at = new Date(2026, 2, 7, 9, 5).toISOString();
    expect(recordedAtText(at)).toBe("2026-03-07 09:05");
    const rows = provenanceRows(fragment("f", { capturedAt: at, channel: "link" }));
    expect(rows.map((r) => r.value)).toEqual(["未知来源", "链接", "2026-03-07 09:05", expect.any(String), "云端"]);
    expect(provenanceRows(fragment("f", { sourceApp: "微信", processLocation: "local" }))[4].value).toBe("本机（原文未出这台电脑）");
  });
});

describe("corrections the edits send", () => {
  const f = fragment("f", { category: "工作", summary: "原摘要" });

  it("a chosen chip equal to the current category sends nothing; the same typed as custom text does", () => {
    expect(chosenCategory(f, "工作")).toBeNull();
    expect(chosenCategory(f, "生活")).toEqual({ field: "category", oldValue: "工作", newValue: "生活" });
    expect(typedCategory(f, " 工作 ")).toEqual({ field: "category", oldValue: "工作", newValue: "工作" });
    expect(typedCategory(f, "   ")).toBeNull();
  });

  it.each([
    ["", null],
    ["   ", null],
    ["原摘要", null],
    [" 原摘要 ", { field: "summary", newValue: "原摘要" }],
    ["新的", { field: "summary", newValue: "新的" }],
  ])("summary edited to %j", (edited, sent) => expect(editedSummary(f, edited)).toEqual(sent));

  it.each([
    [null, null],
    ["", null],
    ["工作", null],
    [" 生活 ", { field: "category", oldValue: "工作", newValue: "生活" }],
  ])("narrow prompt answer %j", (answer, sent) => expect(promptedCategory(f, answer)).toEqual(sent));

  it("a memo says the summary, else the first 16 characters", () => {
    expect(memoWhat(f)).toBe("原摘要");
    expect(memoWhat(fragment("g", { content: "一二三四五六七八九十一二三四五六七八" }))).toBe("一二三四五六七八九十一二三四五六");
  });
});

describe("the narrow sheet", () => {
  it("adds the category, or says it could not tell for a ready fragment", () => {
    const at = new Date(2026, 2, 7, 9, 5).toISOString();
    expect(narrowTopLine(fragment("a", { capturedAt: at, category: "工作" }))).toBe("2026 年 3月7日 · 09:05 · 工作");
    expect(narrowTopLine(fragment("b", { capturedAt: at }))).toBe("2026 年 3月7日 · 09:05 · 判断不出来");
    expect(narrowTopLine(fragment("c", { capturedAt: at, state: "processing" }))).toBe("2026 年 3月7日 · 09:05");
  });

  it("sums up with the summary and tags, or says the summary is coming", () => {
    expect(narrowUnderstanding(fragment("a", { summary: "开会", tags: ["周会", "预算"] }))).toBe("开会 标签：周会、预算。");
    expect(narrowUnderstanding(fragment("b"))).toBe("摘要生成中。");
  });
});
