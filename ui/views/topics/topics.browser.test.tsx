import "../../styles/app.css";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import { userEvent } from "vitest/browser";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { fakeService, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { publish } from "../../data/sync-status";
import { weekKey } from "../../shared/time-labels";
import { collection, serveCollection, topicRecord, type Collection } from "../testing/organised";
import { TopicsScreen } from "./TopicsScreen";

const DAY = 86_400_000;
const ago = (days: number) => new Date(Date.now() - days * DAY).toISOString();
const md = (iso: string) => iso.slice(5, 10).replace("-", ".");

let svc: FakeService;
let state: Collection;
let opened: Fragment[];

function member(id: string, daysAgo: number, content: string, category = "工作") {
  return fragment(id, { category, content, capturedAt: ago(daysAgo) });
}

beforeEach(() => {
  signIn();
  svc = fakeService();
  opened = [];
  state = collection({
    fragments: [
      member("w1", 0, "和客户对需求"),
      member("w2", 0, "周报写完交给老板"),
      member("w3", 0, "客户要改方案，排期往后挪一周"),
      member("p1", 7, "上周的复盘会"),
      member("p2", 14, "两周前的立项"),
      member("r1", 0, "读完第三章", "阅读"),
    ],
    topics: [
      topicRecord("t1", "工作", {
        memberCount: 5,
        brief: { sentences: [{ text: "这周和客户来回了三次。", fragIds: ["w1", "w3"] }, { text: "周报按时交了。", fragIds: ["w2"] }] },
        events: [{ type: "born", at: ago(20), relatedTopicIds: [], undoable: false }],
      }),
      topicRecord("t2", "阅读", { memberCount: 1 }),
    ],
    memos: [{ id: "m1", fragmentId: "w1", at: "2000-01-01", what: "给客户回电话" }],
  });
  serveCollection(svc, state);
});

afterEach(() => {
  cleanup();
  store.clear();
  vi.unstubAllGlobals();
  localStorage.clear();
});

const show = () => render(<TopicsScreen onOpen={(f) => opened.push(f)} />);
const title = () => screen.getByTestId("topic-title").textContent;
const weekLabelText = () => screen.getByTestId("week-label").textContent;

describe("the topics screen", () => {
  it("shows the first topic: growth, memos, this week's brief with its sources and cards", async () => {
    show();
    expect(title()).toBe("工作");
    expect(screen.getByText("5 条碎片", { exact: false }).textContent).toContain("5 条碎片 · 最近活跃");
    expect(screen.getByTestId("growth").textContent).toContain("芽距『苗』还差 1 条");
    expect(weekLabelText()).toBe("本周");
    const brief = screen.getByTestId("brief");
    expect(brief.textContent).toContain("本周 3 条 · 每句可回溯源");
    // The second sentence reads at full strength.
    const second = within(brief).getByText("周报按时交了。").closest("li")!;
    expect(getComputedStyle(second).opacity).toBe("1");
    await userEvent.click(within(brief).getByText("「客户要改方案，排期往后挪…」›"));
    expect(opened.map((f) => f.id)).toEqual(["w3"]);
    expect(within(brief).getByText("「客户要改方案，排期往后挪…」›").getAttribute("title")).toBe("客户要改方案，排期往后挪一周");
    expect(screen.getByTestId("week-cards").querySelectorAll("[data-frag-id]")).toHaveLength(3);

    // "完成" takes the memo away at once and tells the service.
    expect(screen.getByText("这个主题还挂着 1 件事")).toBeTruthy();
    expect(screen.getByTestId("topic-memo").textContent).toContain("给客户回电话 · 今天");
    await userEvent.click(screen.getByRole("button", { name: "完成" }));
    expect(screen.queryByTestId("topic-memo")).toBeNull();
    await waitFor(() => expect(svc.to("DELETE /api/memos/m1")).toHaveLength(1));
  });

  it("steps through the weeks with the buttons and the arrow keys, not while typing, and asks for past briefs", async () => {
    const lastWeek = weekKey(ago(7));
    svc.on("GET /api/topics/t1/brief", (r) =>
      r.path.includes(encodeURIComponent(lastWeek))
        ? { body: { brief: { sentences: [{ text: "那周开了复盘会。", fragIds: ["p1"] }] }, pending: false } }
        : { body: { brief: null, pending: false } },
    );
    show();
    expect(screen.getByRole("button", { name: "下一周" })).toHaveProperty("disabled", true);

    await userEvent.keyboard("{ArrowLeft}");
    expect(weekLabelText()).toBe(`${md(ago(7))} – ${md(ago(7))}`);
    expect(await screen.findByText("那周开了复盘会。")).toBeTruthy();
    expect(svc.to("GET /api/topics/t1/brief")[0].path).toBe(`/api/topics/t1/brief?week=${encodeURIComponent(lastWeek)}`);

    await userEvent.click(screen.getByRole("button", { name: "上一周" }));
    expect(weekLabelText()).toBe(`${md(ago(14))} – ${md(ago(14))}`);
    // One fragment in that week and no brief from the service.
    expect(await screen.findByText("这周攒了 1 条，满 3 条就会长出这周的简报。")).toBeTruthy();
    expect(screen.getByRole("button", { name: "上一周" })).toHaveProperty("disabled", true);

    // Typing in the rename field keeps the arrows for the text.
    await userEvent.click(screen.getByRole("button", { name: "改名" }));
    await userEvent.keyboard("{ArrowRight}");
    expect(weekLabelText()).toBe(`${md(ago(14))} – ${md(ago(14))}`);
    await userEvent.keyboard("{Escape}");
    // Nor while a sheet shows over the screen; a closed one, kept mounted and hidden, is no obstacle.
    const sheet = document.body.appendChild(document.createElement("div"));
    sheet.setAttribute("role", "dialog");
    await userEvent.keyboard("{ArrowRight}");
    expect(weekLabelText()).toBe(`${md(ago(14))} – ${md(ago(14))}`);
    sheet.hidden = true;
    await userEvent.keyboard("{ArrowRight}{ArrowRight}");
    expect(weekLabelText()).toBe("本周");
    sheet.remove();
  });

  it("renames within 12 characters and shows the service's name once the refresh is in", async () => {
    svc.on("POST /api/topics/t1/rename", (r) => {
      const name = (r.body as { name: string }).name;
      state.topics[0] = { ...state.topics[0], name, displayName: name, nameUserEdited: true };
      state.fragments = state.fragments.map((f) => (f.category === "工作" ? { ...f, category: name } : f));
      return { body: { ok: true } };
    });
    show();
    await userEvent.click(screen.getByRole("button", { name: "改名" }));
    const input = screen.getByRole("textbox", { name: "新的主题名" }) as HTMLInputElement;
    expect(input.value).toBe("工作");
    await userEvent.clear(input);
    await userEvent.type(input, "  一二三四五六七八九十一二三四  ");
    expect(input.value.length).toBeLessThanOrEqual(12);
    await userEvent.clear(input);
    await userEvent.type(input, "  客户项目  {Enter}");
    await waitFor(() => expect(title()).toBe("客户项目"));
    expect(svc.to("POST /api/topics/t1/rename")[0].body).toEqual({ name: "客户项目" });
    // The title shows once the full refresh has brought the service's topics.
    const renameAt = svc.requests.findIndex((r) => r.path.includes("/rename"));
    expect(svc.requests.slice(renameAt).some((r) => r.path === "/api/topics")).toBe(true);
    expect(screen.getByText("你改的名")).toBeTruthy();
    expect(screen.getByText("3 条", { exact: false })).toBeTruthy();
  });

  it("says what the service refused and leaves the topic as it was", async () => {
    svc.on("POST /api/topics/t1/rename", { status: 409, body: { error: "已有同名主题「阅读」，可以直接并入它" } });
    show();
    await userEvent.click(screen.getByRole("button", { name: "改名" }));
    const input = screen.getByRole("textbox", { name: "新的主题名" });
    await userEvent.clear(input);
    await userEvent.type(input, "阅读{Enter}");
    expect((await screen.findByTestId("topic-notice")).textContent).toBe("已有同名主题「阅读」，可以直接并入它");
    expect(svc.to("GET /api/topics")).toHaveLength(0);
    await userEvent.keyboard("{Escape}");
    expect(title()).toBe("工作");
  });

  it("merges into the chosen topic, selects it, and undoes the merge from its events", async () => {
    svc.on("POST /api/topics/t1/merge", () => {
      state.fragments = state.fragments.map((f) => (f.category === "工作" ? { ...f, category: "阅读" } : f));
      state.topics = [
        topicRecord("t2", "阅读", {
          memberCount: 6,
          events: [
            { type: "born", at: ago(30), relatedTopicIds: [], undoable: false },
            { type: "merged", at: ago(0), movedCount: 5, relatedTopicIds: ["t1"], undoable: true },
          ],
        }),
      ];
      return { body: { ok: true } };
    });
    svc.on("POST /api/topics/t2/undo", { body: { ok: true } });
    show();
    await userEvent.click(screen.getByRole("button", { name: "并入…" }));
    const panel = screen.getByTestId("merge-panel");
    expect(panel.textContent).toContain("把「工作」的 5 条并入：");
    const merge = within(panel).getByRole("button", { name: "并入" });
    expect(merge).toHaveProperty("disabled", true);
    await userEvent.selectOptions(within(panel).getByRole("combobox"), "阅读");
    await userEvent.click(merge);
    await waitFor(() => expect(title()).toBe("阅读"));
    expect(svc.to("POST /api/topics/t1/merge")[0].body).toEqual({ intoId: "t2" });
    expect(screen.queryByTestId("merge-panel")).toBeNull();

    // The target is chosen at once; its events are the service's once the refresh is in.
    await waitFor(() => expect(screen.getAllByTestId("topic-event")[0].textContent).toContain("并入并入了 5 条碎片"));
    const events = screen.getAllByTestId("topic-event");
    await userEvent.click(within(events[0]).getByRole("button", { name: "撤销" }));
    await waitFor(() => expect(svc.to("POST /api/topics/t2/undo")).toHaveLength(1));
    expect(svc.to("POST /api/topics/t2/undo")[0].body).toEqual({ eventIndex: 1 });
  });

  it("exports to the clipboard through the copy command when the clipboard interface refuses", async () => {
    vi.spyOn(navigator.clipboard, "writeText").mockRejectedValue(new DOMException("denied", "NotAllowedError"));
    let copied = "";
    const onCopy = () => (copied = String(document.getSelection()));
    document.addEventListener("copy", onCopy);
    show();
    await userEvent.click(screen.getByRole("button", { name: "导出文稿" }));
    expect((await screen.findByTestId("topic-notice")).textContent).toBe("文稿已复制，粘贴即用");
    expect(copied.split("\n").slice(0, 7)).toEqual(["# 工作", "", expect.stringMatching(/^> Quillet · 主题导出 · \d+月\d+日$/), "", "## 简报", "", "- 这周和客户来回了三次。（出处：和客户对需求、客户要改方案，排期往后挪）"]);
    expect(copied).toContain("## 全部记录");

    vi.spyOn(document, "execCommand").mockReturnValue(false);
    await userEvent.click(screen.getByRole("button", { name: "导出文稿" }));
    await waitFor(() => expect(screen.getByTestId("topic-notice").textContent).toBe("复制失败，请重试"));
    document.removeEventListener("copy", onCopy);
  });

  it("redraws on a broadcast and keeps the chosen topic", async () => {
    show();
    await userEvent.click(screen.getByRole("button", { name: /^阅读/ }));
    expect(title()).toBe("阅读");
    act(() => {
      store.topics.push(topicRecord("t3", "生活", { memberCount: 2 }));
      publish({ kind: "ok" });
    });
    expect(screen.getByRole("button", { name: /^生活/ })).toBeTruthy();
    expect(title()).toBe("阅读");
  });

  it("waits for topics with the empty state", () => {
    store.topics.length = 0;
    show();
    expect(screen.getByText("主题在积累中。")).toBeTruthy();
    expect(screen.getByText("记下的内容有了类别，主题会自动出现在这里。")).toBeTruthy();
  });
});
