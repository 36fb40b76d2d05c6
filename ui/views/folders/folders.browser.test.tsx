import "../../styles/app.css";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import { page, userEvent } from "vitest/browser";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Folder, Fragment } from "../../data/records";
import { Keys, LocalStore } from "../../data/local-store";
import { store } from "../../data/store";
import { fakeService, settle, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { collection, serveCollection, topicRecord } from "../testing/organised";
import { FoldersScreen } from "./FoldersScreen";
import { NarrowFoldersScreen } from "./NarrowFoldersScreen";

const folder = (id: string, displayName: string, over: Partial<Folder>): Folder => ({
  id, name: id, displayName, depth: 1, parentId: "", usageScore: 0, orderIndex: 0, recursiveCount: 0, ...over,
});

let svc: FakeService;
let opened: Fragment[];

beforeEach(() => {
  signIn();
  opened = [];
  svc = fakeService();
  serveCollection(
    svc,
    collection({
      folders: [
        folder("d-life", "生活日常", { orderIndex: 1, recursiveCount: 1 }),
        folder("d-work", "工作事务", { usageScore: 3, recursiveCount: 3 }),
        folder("c-work", "项目与会议", { depth: 2, parentId: "d-work", topicNames: ["工作", "会议"], recursiveCount: 3 }),
        folder("c-life", "家务琐事", { depth: 2, parentId: "d-life", topicNames: [], recursiveCount: 1 }),
      ],
      topics: [
        topicRecord("t-work", "工作", { memberCount: 2, mountedFolderId: "c-work", nameUserEdited: true, displayName: "客户项目" }),
        topicRecord("t-meet", "会议", { memberCount: 1 }),
        topicRecord("t-own", "猫", { memberCount: 1 }),
      ],
      fragments: [
        fragment("f1", { category: "工作", title: "排期", capturedAt: "2026-03-02T01:00:00.000Z" }),
        fragment("f2", { category: "会议", summary: "周会定了上线时间和人手安排", capturedAt: "2026-03-04T01:00:00.000Z" }),
        fragment("f3", { category: "工作", content: "没有标题也没有摘要的一条很长的内容", capturedAt: "2026-03-01T01:00:00.000Z" }),
        fragment("f4", { category: "猫", content: "猫粮" }),
        fragment("f5", { category: "", content: "还没归类" }),
      ],
    }),
  );
});

afterEach(() => {
  cleanup();
  store.clear();
  vi.unstubAllGlobals();
  localStorage.clear();
});

// Every report goes to one route per folder; the order of requests is the order sent.
const reports = () => svc.requests.filter((r) => r.path.endsWith("/usage")).map((r) => [r.path.split("/")[3], (r.body as { kind: string }).kind]);

describe("the wide folders screen", () => {
  beforeEach(async () => {
    await page.viewport(1200, 800);
    for (const id of ["d-life", "d-work", "c-work", "c-life"]) svc.on(`POST /api/folders/${id}/usage`, { body: { ok: true } });
  });

  it("orders the drawers by use, shows a compartment's files and reports compartment then drawer", async () => {
    render(<FoldersScreen onOpen={(f) => opened.push(f)} />);
    const drawers = [...screen.getByTestId("drawers").querySelectorAll("[data-drawer-id]")].map((d) => d.getAttribute("data-drawer-id"));
    expect(drawers).toEqual(["d-work", "d-life"]);
    expect(screen.getByText("点开一格抽屉。")).toBeTruthy();

    await userEvent.click(screen.getByRole("button", { name: /^项目与会议/ }));
    await waitFor(() => expect(reports()).toEqual([["c-work", "view"], ["d-work", "view"]]));
    expect(screen.getByTestId("folder-title").textContent).toBe("工作事务 · 项目与会议");
    expect(screen.getByTestId("folder-selection").textContent).toContain("3 条碎片");
    expect(screen.getByText("2 个主题在此安家")).toBeTruthy();
    const rows = within(screen.getByTestId("file-list")).getAllByRole("button");
    // Newest first: title, else the summary's first 14 characters, else the content's.
    expect(rows.map((r) => r.querySelector(".truncate")!.textContent)).toEqual(["周会定了上线时间和人手安排", "排期", "没有标题也没有摘要的一条很长"]);
    await userEvent.click(rows[1]);
    expect(opened.map((f) => f.id)).toEqual(["f1"]);

    // The same compartment again clears the choice and reports again.
    await userEvent.click(screen.getByRole("button", { name: /^项目与会议/ }));
    expect(screen.getByText("点开一格抽屉。")).toBeTruthy();
    await waitFor(() => expect(reports()).toHaveLength(4));
  });

  it("reports opening a topic in a compartment, nothing for waiting topics or the pool", async () => {
    render(<FoldersScreen onOpen={(f) => opened.push(f)} />);
    await userEvent.click(screen.getByRole("button", { name: /^客户项目/ }));
    await waitFor(() => expect(reports()).toEqual([["c-work", "open"], ["d-work", "open"]]));
    expect(screen.getByTestId("folder-title").textContent).toBe("客户项目");
    expect(screen.getByText("你改的名")).toBeTruthy();

    const pending = screen.getByTestId("pending-topics");
    expect(within(pending).getAllByRole("button").map((b) => b.textContent)).toEqual(["猫 1"]);
    await userEvent.click(within(pending).getByRole("button", { name: /猫/ }));
    expect(screen.getByTestId("folder-title").textContent).toBe("猫");
    await userEvent.click(screen.getByRole("button", { name: /未归入池/ }));
    expect(screen.getByTestId("folder-title").textContent).toBe("未归入池");
    expect(within(screen.getByTestId("file-list")).getAllByRole("button").map((b) => b.getAttribute("data-frag-id"))).toEqual(["f5"]);
    await settle(20);
    expect(reports()).toHaveLength(2);
  });

  it("closes a drawer with a report and sends none when signed out", async () => {
    render(<FoldersScreen onOpen={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: /^工作事务/ }));
    expect(screen.queryByRole("button", { name: /^项目与会议/ })).toBeNull();
    await waitFor(() => expect(reports()).toEqual([["d-work", "view"]]));

    LocalStore.remove(Keys.token);
    await userEvent.click(screen.getByRole("button", { name: /^工作事务/ }));
    await userEvent.click(screen.getByRole("button", { name: /^项目与会议/ }));
    expect(screen.getByTestId("folder-title").textContent).toBe("工作事务 · 项目与会议");
    await settle(20);
    expect(reports()).toHaveLength(1);
  });
});

describe("the narrow folders screen", () => {
  beforeEach(() => page.viewport(414, 800));
  it("lists a chosen compartment's files with their dates and has no pool", async () => {
    for (const id of ["c-work", "d-work"]) svc.on(`POST /api/folders/${id}/usage`, { body: { ok: true } });
    render(<NarrowFoldersScreen onOpen={(f) => opened.push(f)} />);
    expect(screen.queryByText("未归入池")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: /^项目与会议/ }));
    expect(screen.getByText("工作事务 · 项目与会议 · 文件")).toBeTruthy();
    const rows = screen.getAllByRole("button").filter((b) => b.hasAttribute("data-frag-id"));
    expect(rows.map((r) => r.textContent)).toEqual(["内容 f203-04", "排期03-02", "没有标题也没有摘要的一条很长03-01"]);
    await waitFor(() => expect(reports()).toEqual([["c-work", "view"], ["d-work", "view"]]));
  });

  it("says where things will go when there are no folders", () => {
    store.folders.length = 0;
    render(<NarrowFoldersScreen onOpen={() => {}} />);
    expect(screen.getByText("记下的内容有了类别，会自己回到对应的位置。")).toBeTruthy();
  });
});
