import "../../styles/app.css";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import { page, userEvent } from "vitest/browser";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Entity, Fragment } from "../../data/records";
import { store } from "../../data/store";
import { fakeService, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { collection, serveCollection, type Collection } from "../testing/organised";
import { NarrowTopicsScreen } from "../topics/NarrowTopicsScreen";
import { EntitiesScreen } from "./EntitiesScreen";

const entity = (id: string, displayName: string, over: Partial<Entity> = {}): Entity => ({
  id, displayName, type: "person", mentionCount: 3, lastMentionAt: "2026-03-09T02:00:00.000Z", aliases: [], pendingMergeCandidates: [], ...over,
});

let svc: FakeService;
let state: Collection;
let opened: Fragment[];

beforeEach(async () => {
  await page.viewport(1200, 900);
  signIn();
  opened = [];
  svc = fakeService();
  state = collection({
    fragments: [
      fragment("b", { entityRefs: ["e-wang"], capturedAt: "2026-03-09T02:00:00.000Z", content: "老王推荐了一本书，说是讲城市财政的" }),
      fragment("a", { entityRefs: ["e-wang"], capturedAt: "2026-01-05T02:00:00.000Z", content: "和老王吃饭", formatted: "## 饭局\n\n和**老王**吃饭" }),
      fragment("c", { entityRefs: ["e-wang", "e-cat"], capturedAt: "2026-03-10T02:00:00.000Z", content: "一二三四五六七八九十一二" }),
    ],
    entities: [
      entity("e-wang", "老王", { aliases: ["王总"], pendingMergeCandidates: [{ name: "小王", fragCount: 2 }] }),
      entity("e-cat", "猫砂", { type: "place", mentionCount: 4 }),
    ],
    histories: {
      "e-wang": {
        gaps: [{ start: "2026-01-05", end: "2026-03-09", userTotalRecords: 17 }],
        phases: [
          {
            title: "2026 年 3 月起",
            start: "2026-03-09",
            end: "2026-03-10",
            overviewSentences: [{ text: "这一段提到 2 次。", sourceFragIds: ["b", "gone", "c"] }],
          },
        ],
        generatedAt: "2026-03-10T06:30:00.000Z",
        modelVersion: "rule-engine-v1",
        nextRefreshWhen: "再被提到一次时重算",
      },
    },
  });
  serveCollection(svc, state);
});

afterEach(() => {
  cleanup();
  store.clear();
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe("the wide entities screen", () => {
  it("shows the first entity's timeline oldest first, its gaps, phases with cited sources and the footer", async () => {
    render(<EntitiesScreen onOpen={(f) => opened.push(f)} />);
    const detail = screen.getByTestId("entity-detail");
    expect(detail.textContent).toContain("人物 · 3 次提及");
    expect(detail.textContent).toContain("也叫：王总");
    const rows = [...screen.getByTestId("entity-timeline").querySelectorAll("li")].map((li) => li.textContent);
    expect(rows[0]).toMatch(/^2026\.01 · \d\d:\d\d饭局 和老王吃饭$/);
    expect(rows.slice(1).map((r) => r!.replace(/^.*? · \d\d:\d\d/, ""))).toEqual(["老王推荐了一本书，说是讲城市财政的", "一二三四五六七八九十一二"]);
    expect(screen.getByTestId("entity-gap").textContent).toBe(
      "2026-01-05 到 2026-03-09，没有关于它的记录。同期你记了别的 17 条——是放下了还是那阵没在记，只有你知道。",
    );
    const phase = screen.getByTestId("entity-phase");
    // The missing fragment is skipped; 12 characters need no ellipsis.
    expect(within(phase).getAllByRole("button").map((b) => b.textContent)).toEqual(["「老王推荐了一本书，说是讲…」›", "「一二三四五六七八九十一二」›"]);
    await userEvent.click(within(phase).getByText("「一二三四五六七八九十一二」›"));
    expect(opened.map((f) => f.id)).toEqual(["c"]);
    expect(screen.getByTestId("entity-footer").textContent).toMatch(/^✦ AI 生成 · 仅供参考生成于 \d\d:\d\d · 模型 rule-engine-v1重算条件：再被提到一次时重算$/);

    // An unknown kind has no label; without a history there are no gaps, phases or footer.
    await userEvent.click(screen.getByRole("button", { name: /^猫砂/ }));
    expect(screen.getByTestId("entity-detail").textContent).toContain(" · 4 次提及");
    expect(screen.queryByTestId("entity-footer")).toBeNull();
    expect(screen.queryByText("阶段叙事 · 每句都有出处")).toBeNull();
  });

  it("sends the verdict on a merge question and does not ask it again", async () => {
    svc.on("POST /api/entities/e-wang/merge", () => {
      state.entities = [entity("e-wang", "老王", { mentionCount: 5, aliases: ["王总", "小王"] }), state.entities[1]];
      return { body: { ok: true } };
    });
    render(<EntitiesScreen onOpen={() => {}} />);
    const question = screen.getByTestId("merge-question");
    expect(question.textContent).toContain("「小王」是同一个人/事吗？涉及 2 条碎片 · 证据不强，系统没有自作主张");
    await userEvent.click(within(question).getByRole("button", { name: "是，合并" }));
    expect(screen.queryByTestId("merge-question")).toBeNull();
    await waitFor(() => expect(screen.getByTestId("entity-detail").textContent).toContain("5 次提及"));
    expect(svc.to("POST /api/entities/e-wang/merge")[0].body).toEqual({ name: "小王" });
    expect(screen.getByTestId("entity-detail").textContent).toContain("也叫：王总、小王");
    expect(screen.queryByTestId("merge-question")).toBeNull();
  });

  it("brings the question back with the service's words when the verdict fails", async () => {
    svc.on("POST /api/entities/e-wang/distinct", { status: 404, body: { error: "找不到「小王」" } });
    render(<EntitiesScreen onOpen={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "不是" }));
    expect((await screen.findByRole("alert")).textContent).toBe("找不到「小王」");
    expect(screen.getByTestId("merge-question")).toBeTruthy();
  });

  it("waits for entities with the empty state", () => {
    store.entities.length = 0;
    render(<EntitiesScreen onOpen={() => {}} />);
    expect(screen.getByText("同一个人、同一件事，隔多久记一次都能认出来。")).toBeTruthy();
    expect(screen.getByText("实体在积累中。")).toBeTruthy();
    expect(screen.queryByRole("list", { name: "实体列表" })?.children.length ?? 0).toBe(0);
  });
});

describe("the narrow topics screen", () => {
  beforeEach(() => page.viewport(414, 800));

  it("lists entities with cycling initials and the chosen one's mentions newest first", async () => {
    store.entities.push(...["三", "四", "五", "六"].map((n, i) => entity("e" + i, n)));
    render(<NarrowTopicsScreen onOpen={(f) => opened.push(f)} />);
    await userEvent.click(screen.getByRole("tab", { name: "实体" }));
    const initials = screen.getAllByTestId("entity-initial");
    expect(initials.map((i) => i.textContent)).toEqual(["老", "猫", "三", "四", "五", "六"]);
    expect(getComputedStyle(initials[5]).backgroundColor).toBe(getComputedStyle(initials[0]).backgroundColor);
    expect(getComputedStyle(initials[2]).backgroundColor).toBe("rgb(231, 246, 239)");
    expect(screen.getByRole("button", { name: /^老\s*老王/ }).textContent).toContain("提及 3 次 · 最近 3月9日");

    await userEvent.click(screen.getByRole("button", { name: /^老\s*老王/ }));
    expect(screen.getByText("老王 · 提及时间线")).toBeTruthy();
    const cards = [...document.querySelectorAll("[data-frag-id]")].map((c) => c.getAttribute("data-frag-id"));
    expect(cards).toEqual(["c", "b", "a"]);
    await userEvent.click(screen.getByRole("button", { name: /^老\s*老王/ }));
    expect(screen.queryByText("老王 · 提及时间线")).toBeNull();
  });

  it("says how entities grow when there are none, and lists classes by size", async () => {
    store.entities.length = 0;
    store.topics.push(
      { id: "t1", name: "阅读", memberCount: 1, nameUserEdited: false, namingBasis: ["书", "笔记", "摘抄", "第四"], lastActiveAt: "", events: [] },
      { id: "t2", name: "工作", memberCount: 9, nameUserEdited: false, namingBasis: [], lastActiveAt: "", events: [] },
    );
    render(<NarrowTopicsScreen onOpen={() => {}} />);
    expect(screen.getByText("按类聚合 · 2 个")).toBeTruthy();
    const rows = screen.getAllByRole("button").filter((b) => b.hasAttribute("aria-pressed"));
    expect(rows.map((r) => r.textContent)).toEqual(["工作9", "阅读书 · 笔记 · 摘抄1"]);
    await userEvent.click(rows[1]);
    expect(screen.getByText("这个类下还没有碎片。")).toBeTruthy();
    await userEvent.click(screen.getByRole("tab", { name: "实体" }));
    expect(screen.getByText("同一件事被提到 3 次以上、跨 2 个不同自然日，", { exact: false })).toBeTruthy();
    expect(screen.queryByText("这个类下还没有碎片。")).toBeNull();
  });
});
