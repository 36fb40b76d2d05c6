import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { readOutbox, resetOutboxMemory } from "../data/outbox";
import { store } from "../data/store";
import { fakeService, settle, signIn } from "../data/testing/fake-service";
import { fragment } from "../data/testing/fixtures";
import { publish } from "../data/sync-status";
import { openFragment } from "../shared/open-fragment";
import { AppRoot, loadLaterScreens } from "./AppRoot";

let narrow = false;
// As in the running page once its first frame is drawn.
beforeAll(() => loadLaterScreens());
beforeEach(() => {
  narrow = false;
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: query === "(max-width: 767px)" ? narrow : false,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
  fakeService();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
  resetOutboxMemory();
});

describe("choosing the layout", () => {
  it.each([
    [false, false, "sign-in"],
    [true, false, "wide"],
    [true, true, "narrow"],
  ])("signed in %s, narrow %s → %s", async (signed, isNarrow, layout) => {
    if (signed) signIn();
    narrow = isNarrow;
    const { container } = render(<AppRoot />);
    await act(async () => settle());
    const found = layout === "sign-in" ? screen.queryByTestId("sign-in") : container.querySelector(`[data-layout=${layout}]`);
    expect(found).toBeTruthy();
  });
});

describe("captures arriving as page events", () => {
  it.each([
    ["a plain text", "随手一记", { content: "随手一记" }],
    ["text and media ids", { text: "a", mediaIds: [12, "m2"] }, { content: "a", mediaIds: ["12", "m2"] }],
    ["media without text", { mediaIds: ["m3"] }, { content: "", mediaIds: ["m3"] }],
  ])("queues %s", async (_name, detail, entry) => {
    signIn();
    render(<AppRoot />);
    await act(async () => {
      window.dispatchEvent(new CustomEvent("qlet:capture", { detail }));
      await settle();
    });
    expect(readOutbox()).toEqual([expect.objectContaining(entry)]);
    expect(store.fragments[0].id).toMatch(/^local-/);
  });

  it("ignores a detail with neither text nor media", async () => {
    signIn();
    render(<AppRoot />);
    await act(async () => {
      window.dispatchEvent(new CustomEvent("qlet:capture", { detail: 42 }));
      await settle();
    });
    expect(readOutbox()).toEqual([]);
  });
});

describe("the phone binding's notice after an e-mail sign-in", () => {
  it("is shown once the main views are up, not on the vanished sign-in screen", async () => {
    const svc = fakeService()
      .on("GET /api/auth/captcha-config", { body: { appId: null } })
      .on("POST /api/auth/login", { body: { token: { token: "tok-pw" } } })
      .on("GET /api/me", { body: { userId: "u", idents: [{ kind: "email", value: "a@b.cn", masked: "a***@b.cn" }] } })
      .on("GET /api/insights", { body: { enabled: false, items: [] } })
      .on("GET /api/usage", { body: { period: "2026-06" } });
    for (const path of ["/api/fragments", "/api/topics", "/api/folders", "/api/entities", "/api/digests", "/api/memos"])
      svc.on("GET " + path, { body: [] });
    const { container } = render(<AppRoot />);
    fireEvent.click(screen.getByRole("button", { name: "老用户 · 邮箱密码登录" }));
    const form = screen.getByRole("form", { name: "老用户邮箱登录" });
    fireEvent.change(within(form).getByLabelText("邮箱"), { target: { value: "a@b.cn" } });
    fireEvent.change(within(form).getByLabelText("密码"), { target: { value: "long-password" } });
    fireEvent.click(within(form).getByRole("button", { name: "登录" }));
    const sheet = await screen.findByRole("dialog", { name: "绑一下手机号" });
    fireEvent.click(within(sheet).getByRole("button", { name: "稍后再说" }));
    expect(container.querySelector("[data-layout=wide]")).toBeTruthy();
    expect(screen.queryByTestId("sign-in")).toBeNull();
    const notices = [...document.querySelectorAll("[role=status][aria-live=polite]")].map((n) => n.textContent);
    expect(notices).toContain("好的，下次登录再提醒");
  });
});

describe("opening a fragment by id", () => {
  it.each([
    [false, "detail-sheet"],
    [true, "narrow-detail-sheet"],
  ])("narrow %s opens the %s, and a placeholder's sheet follows its stored record", async (isNarrow, sheet) => {
    signIn();
    narrow = isNarrow;
    const clientId = "c-open-1";
    store.fragments.push({ ...fragment("local-" + clientId), clientId, content: "还在路上", state: "processing" });
    render(<AppRoot />);
    await act(async () => {
      openFragment("local-" + clientId);
      await settle();
    });
    expect(screen.getByTestId(sheet).textContent).toContain("还在路上");
    // The service stored it: the placeholder gives way to its record, and the sheet stays open on it.
    await act(async () => {
      store.fragments.splice(0, 1, { ...fragment("srv-1"), clientId, content: "还在路上", summary: "已收下的摘要" });
      publish({ kind: "ok" });
      await settle();
    });
    expect(screen.getByTestId(sheet).textContent).toContain("已收下的摘要");
  });
});
