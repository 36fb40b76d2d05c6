import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createCapture, readOutbox, resetOutboxMemory } from "../../data/outbox";
import type { Fragment } from "../../data/records";
import { store } from "../../data/store";
import { fakeService, settle, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { DetailSheet } from "./DetailSheet";

let svc: FakeService;
beforeEach(() => {
  vi.stubGlobal("matchMedia", (media: string) => ({ matches: false, media, addEventListener() {}, removeEventListener() {} }));
  svc = fakeService();
  signIn();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
  resetOutboxMemory();
  localStorage.clear();
});

function open(f: Fragment, onClose = () => {}) {
  if (!store.fragmentById(f.id)) store.fragments.push(f);
  return render(<DetailSheet fragment={f} onClose={onClose} onArchive={async () => true} />);
}

describe("hanging up from the wide sheet", () => {
  it("takes one press: one memo, and the memo joins the store", async () => {
    svc.on("POST /api/memos", { status: 201, body: { id: "m1", fragmentId: "f1", at: null, what: "开会" } });
    svc.on("POST /api/fragments/f1/corrections", { body: { fragment: fragment("f1") } });
    open(fragment("f1", { summary: "开会" }));
    fireEvent.click(screen.getByRole("button", { name: "挂起来" }));
    const hung = screen.getByRole("button", { name: "已挂起 · 在时间流置顶" });
    fireEvent.click(hung);
    await act(async () => settle(20));
    expect(svc.to("POST /api/memos").map((r) => r.body)).toEqual([{ fragmentId: "f1", at: null, what: "开会" }]);
    expect(svc.to("POST /api/fragments/f1/corrections").map((r) => r.body)).toEqual([{ field: "reminder-accept", note: "开会" }]);
    expect(store.memos.map((m) => m.id)).toEqual(["m1"]);
    expect((hung as HTMLButtonElement).disabled).toBe(true);
  });

  it("gives the button back when no memo came, so the label never claims one", async () => {
    svc.on("POST /api/memos", { status: 503, body: {} });
    open(fragment("f1", { content: "给房东打电话说热水器坏了" }));
    fireEvent.click(screen.getByRole("button", { name: "挂起来" }));
    await act(async () => settle(20));
    expect(screen.getByRole("button", { name: "挂起来" })).toBeTruthy();
    expect(store.memos).toEqual([]);
  });
});

describe("a capture the service does not have yet", () => {
  it("offers neither comb, memo nor archive, and its deletion asks the service nothing", async () => {
    let closed = 0;
    const clientId = createCapture("离线记下的")!;
    const placeholder = store.fragmentById("local-" + clientId)!;
    open(placeholder, () => closed++);
    expect(screen.getByText("还没送到服务器，联网后自动补发")).toBeTruthy();
    for (const name of ["梳理", "挂起来", "归档"]) expect(screen.queryByRole("button", { name })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    fireEvent.click(screen.getByRole("button", { name: "确认删除" }));
    await act(async () => settle());
    expect(closed).toBe(1);
    expect(readOutbox()).toEqual([]);
    expect(store.fragments).toEqual([]);
    expect(svc.requests.filter((r) => r.method === "DELETE")).toEqual([]);
  });
});

describe("archiving", () => {
  it.each([
    [true, "已归档 · 仍可检索"],
    [false, "归档"],
  ])("confirmed %s leaves %s", async (confirmed, shown) => {
    const f = fragment("f1");
    store.fragments.push(f);
    // A confirmed archive comes back as the service's record, merged into the store.
    const onArchive = async () => {
      if (confirmed) f.state = "archived";
      return confirmed;
    };
    render(<DetailSheet fragment={f} onClose={() => {}} onArchive={onArchive} />);
    fireEvent.click(screen.getByRole("button", { name: "归档" }));
    expect(screen.getByTestId("archived-label")).toBeTruthy();
    await act(async () => settle());
    expect(screen.getByTestId("action-bar").textContent).toContain(shown);
    expect(!!screen.queryByTestId("archived-label")).toBe(confirmed);
  });
});
