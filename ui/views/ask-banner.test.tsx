import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { store } from "../data/store";
import { publish } from "../data/sync-status";
import { fakeService, settle, signIn, type FakeService } from "../data/testing/fake-service";
import { StreamScreen } from "./StreamScreen";

let svc: FakeService;
beforeEach(() => {
  vi.stubGlobal("matchMedia", (media: string) => ({ matches: false, media, addEventListener() {}, removeEventListener() {} }));
  svc = fakeService()
    .on("POST /api/memos", { body: { id: "m9", fragmentId: "f1", at: "2026-07-01", what: "交周报" } })
    .on("POST /api/fragments/f1/corrections", { body: { fragment: null } });
  signIn();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
});

const ask = { fragmentId: "f1", at: "2026-07-01", what: "交周报" };

describe("memo ask banner", () => {
  it("asks with the date and the text, hangs the memo on accept and tells the service", async () => {
    render(<StreamScreen onOpen={() => {}} />);
    await act(async () => publish({ kind: "ok", ask }));
    expect(screen.getByTestId("ask-banner").textContent).toContain("要在 2026-07-01 挂个备忘吗？交周报");
    fireEvent.click(screen.getByRole("button", { name: "挂起来" }));
    await act(async () => settle(30));
    expect(svc.to("POST /api/memos")[0].body).toEqual({ fragmentId: "f1", at: "2026-07-01", what: "交周报" });
    expect(svc.to("POST /api/fragments/f1/corrections")[0].body).toEqual({ field: "reminder-accept", note: "交周报" });
    expect(screen.queryByTestId("ask-banner")).toBeNull();
    expect(screen.getByTestId("memo-row").textContent).toContain("交周报");
  });

  it("declines with a correction and shows no memo", async () => {
    render(<StreamScreen onOpen={() => {}} />);
    await act(async () => publish({ kind: "ok", ask }));
    fireEvent.click(screen.getByRole("button", { name: "不用" }));
    await act(async () => settle(30));
    expect(svc.to("POST /api/fragments/f1/corrections")[0].body).toEqual({ field: "reminder-reject", note: "交周报" });
    expect(svc.to("POST /api/memos")).toHaveLength(0);
    expect(screen.queryByTestId("ask-banner")).toBeNull();
  });

  it("hides the banner while the status is not ok, and keeps the fourth ask of a UTC day hidden", async () => {
    render(<StreamScreen onOpen={() => {}} />);
    await act(async () => publish({ kind: "ok", ask }));
    await act(async () => publish({ kind: "sync-fail", pending: 1 }));
    expect(screen.queryByTestId("ask-banner")).toBeNull();

    localStorage.setItem("qlet.memoAsks", JSON.stringify({ date: new Date().toISOString().slice(0, 10), n: 3, lastId: "other" }));
    await act(async () => publish({ kind: "ok", ask: { fragmentId: "f2", what: "第四个" } }));
    expect(screen.queryByTestId("ask-banner")).toBeNull();
  });
});
