import { describe, expect, it } from "vitest";
import type { Topic } from "../../data/records";
import { fragment } from "../../data/testing/fixtures";
import { weekKey } from "../../shared/time-labels";
import { exportMarkdown } from "./export";
import { growthOf, topicSize } from "./growth";
import { briefLoading, eventRows, selectableWeeks, shownBrief, stepWeek, weekLabel } from "./topic-model";

const topic = (over: Partial<Topic> = {}): Topic => ({
  id: "t1",
  name: "工作",
  memberCount: 0,
  nameUserEdited: false,
  namingBasis: [],
  lastActiveAt: "2026-03-01T08:00:00.000Z",
  events: [],
  ...over,
});

describe("growth", () => {
  it.each([
    [0, "芽", 0, "距『苗』还差 6 条"],
    [5, "芽", 1, "距『苗』还差 1 条"],
    [6, "苗", 0.1, "距『木』还差 10 条"],
    [15, "苗", 1, "距『木』还差 1 条"],
    [40, "木", 1, "距『林』还差 1 条"],
    [41, "林", 1 / 80, "距『森』还差 80 条 · 长成森后，历史存量会自动归档成文档"],
    [120, "林", 1, "距『森』还差 1 条 · 长成森后，历史存量会自动归档成文档"],
    [121, "森", 1, "已长成森 · 毕业归档将在后续版本启用"],
    [5000, "森", 1, "已长成森 · 毕业归档将在后续版本启用"],
  ])("n = %d is %s", (n, name, progress, hint) => {
    const g = growthOf(n);
    expect(g.name).toBe(name);
    expect(g.progress).toBeCloseTo(progress, 6);
    expect(g.hint).toBe(hint);
  });

  it("grows by the peak, else by the member count, else from nothing", () => {
    expect(topicSize(topic({ peakCount: 30, memberCount: 3 }))).toBe(30);
    expect(topicSize(topic({ memberCount: 7 }))).toBe(7);
    expect(topicSize({ memberCount: undefined as unknown as number })).toBe(0);
  });
});

// Week keys and labels in local time, a week starting the Sunday before.
const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).toISOString();

describe("weeks of a topic", () => {
  it("offers the current week and at most the 11 newest weeks of its fragments, newest first", () => {
    const now = new Date(2026, 11, 20, 12);
    const current = weekKey(now);
    // One fragment a week for 20 weeks, the newest 13 weeks ago.
    const old = Array.from({ length: 20 }, (_, i) => fragment("f" + i, { capturedAt: new Date(2026, 8, 20 - 7 * i, 12).toISOString() }));
    const weeks = selectableWeeks(old, current);
    expect(weeks).toHaveLength(12);
    expect(weeks[0]).toBe(current);
    expect(weeks.slice(1)).toEqual(old.slice(0, 11).map((f) => weekKey(f.capturedAt)));
  });

  it("names each week once even with many fragments in it", () => {
    const list = [fragment("a", { capturedAt: at(2026, 3, 2) }), fragment("b", { capturedAt: at(2026, 3, 3) })];
    expect(selectableWeeks(list, "2026-W20")).toEqual(["2026-W20", weekKey(at(2026, 3, 2))]);
  });

  it("steps older and newer and stops at either end", () => {
    const weeks = ["2026-W12", "2026-W10", "2026-W03"];
    expect(stepWeek(weeks, "2026-W12", 1)).toBe("2026-W10");
    expect(stepWeek(weeks, "2026-W10", -1)).toBe("2026-W12");
    expect(stepWeek(weeks, "2026-W12", -1)).toBeNull();
    expect(stepWeek(weeks, "2026-W03", 1)).toBeNull();
  });

  it.each([
    ["the current week", "2026-W10", [], "本周"],
    ["the first and last capture dates, from the text", "2026-W09", ["2026-03-04T23:30:00.000Z", "2026-02-28T01:00:00.000Z"], "02.28 – 03.04"],
    ["one fragment", "2026-W09", ["2026-03-02T08:00:00.000Z"], "03.02 – 03.02"],
    ["the key when the week has none", "2026-W02", [], "2026-W02"],
  ])("labels %s", (_name, week, times, label) => {
    const list = (times as string[]).map((t, i) => fragment("f" + i, { capturedAt: t }));
    expect(weekLabel(week, "2026-W10", list)).toBe(label);
  });

  it("shows the topic's own brief this week and a fetched one only for its week", () => {
    const own = { sentences: [{ text: "本周", fragIds: [] }] };
    const fetched = { sentences: [{ text: "那周", fragIds: [] }] };
    const t = topic({ brief: own });
    expect(shownBrief(t, "W10", "W10", null)).toBe(own);
    expect(shownBrief(t, "W09", "W10", { week: "W09", brief: fetched, pending: false })).toBe(fetched);
    expect(shownBrief(t, "W08", "W10", { week: "W09", brief: fetched, pending: false })).toBeNull();
    expect(briefLoading("W09", "W10", null)).toBe(true);
    expect(briefLoading("W09", "W10", { week: "W09", brief: null, pending: true })).toBe(true);
    expect(briefLoading("W09", "W10", { week: "W09", brief: null, pending: false })).toBe(false);
    expect(briefLoading("W10", "W10", null)).toBe(false);
  });
});

describe("topic events", () => {
  it("lists newest first and undoes the newest of five with index 4", () => {
    const events = ["born", "renamed", "merged", "split", "renamed"].map((type, i) => ({ type, at: at(2026, 3, 1 + i), undoable: i === 4 }));
    const rows = eventRows(topic({ events }));
    expect(rows.map((r) => r.index)).toEqual([4, 3, 2, 1, 0]);
    expect(rows.filter((r) => r.event.undoable).map((r) => r.index)).toEqual([4]);
  });

  it.each([
    [{ type: "renamed", prevName: "旧名", newName: "新名" }, "改名", "「旧名」→「新名」"],
    [{ type: "renamed", prevName: null, newName: "新名" }, "改名", "「工作」→「新名」"],
    [{ type: "merged", movedCount: 3, relatedTopicIds: ["t2"] }, "并入", "并入了 3 条碎片"],
    [{ type: "born", relatedTopicIds: [] }, "诞生", "「项目」"],
    [{ type: "split", relatedTopicIds: ["t2"] }, "分出", ""],
    [{ type: "hatched" }, "hatched", "「项目」"],
  ])("describes %o", (event, label, detail) => {
    const [row] = eventRows(topic({ displayName: "项目", events: [{ at: at(2026, 3, 1), ...event } as Topic["events"][number]] }));
    expect(row.label).toBe(label);
    expect(row.detail).toBe(detail);
  });
});

describe("export", () => {
  const f1 = fragment("f1", { capturedAt: "2026-03-02T08:00:00.000Z", title: "排期", content: "周五前给方案" });
  const f2 = fragment("f2", { capturedAt: "2026-02-27T09:00:00.000Z", content: "一二三四五六七八九十一二三四" });
  const f3 = fragment("f3", { capturedAt: "2026-01-05T09:00:00.000Z", content: "旧的一条" });
  const byId = (id: string) => [f1, f2, f3].find((f) => f.id === id);
  const today = new Date(2026, 2, 7, 10);

  it("writes the brief with its sources and one section per group", () => {
    const brief = {
      sentences: [
        { text: "这周定了排期。", fragIds: ["f1", "gone", "f2"] },
        { text: "没有出处的一句。", fragIds: [] },
      ],
      groups: [
        { name: "老王", fragIds: ["f1"] },
        { name: "客户", fragIds: ["f2", "gone"] },
      ],
    };
    expect(exportMarkdown({ name: "项目", brief, fragments: [f1, f2, f3], byId, today })).toBe(
      [
        "# 项目",
        "",
        "> Quillet · 主题导出 · 3月7日",
        "",
        "## 简报",
        "",
        "- 这周定了排期。（出处：排期、一二三四五六七八九十一二）",
        "- 没有出处的一句。（出处：）",
        "",
        "## 老王",
        "",
        "- [03/02] 排期：周五前给方案",
        "",
        "## 客户",
        "",
        "- [02/27] 一二三四五六七八九十一二三四",
        "",
      ].join("\n"),
    );
  });

  it("without a brief lists every fragment of the topic under 全部记录", () => {
    expect(exportMarkdown({ name: "项目", brief: null, fragments: [f1, f2, f3], byId, today })).toBe(
      ["# 项目", "", "> Quillet · 主题导出 · 3月7日", "", "## 全部记录", "", "- [03/02] 排期：周五前给方案", "- [02/27] 一二三四五六七八九十一二三四", "- [01/05] 旧的一条", ""].join("\n"),
    );
  });
});
