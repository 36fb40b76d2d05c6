import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BUILD_STAMP, store } from "../data/store";
import { fakeService, settle, signIn, type FakeService } from "../data/testing/fake-service";
import { MemoList } from "./MemoList";
import { NarrowShell } from "./NarrowShell";
import { NarrowToast, showNarrowToast } from "../shared/NarrowToast";
import { SkyBackdrop } from "../shared/SkyBackdrop";
import { WideShell } from "./WideShell";
import { resetLateScrollbar } from "./late-scrollbar";
import type { ScreenId } from "./screens";

// jsdom has no media queries; these tests run as a wide window that allows motion.
let reducedMotion = false;
beforeEach(() => {
  reducedMotion = false;
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: query.includes("reduced-motion") ? reducedMotion : false,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  store.clear();
});

async function flush() {
  await act(async () => settle(20));
}

describe("wide shell", () => {
  let svc: FakeService;
  const shell = (screenId: ScreenId = "stream") =>
    render(
      <WideShell screen={screenId} navigate={() => {}} immersive>
        <p>内容</p>
      </WideShell>,
    );

  it.each([
    [{ body: { builtAt: BUILD_STAMP } }, " · 最新"],
    [{ body: { builtAt: "2027-01-01 00:00" } }, " · 有新版本"],
    [{ status: 500, body: { error: "坏了" } }, ""],
    [{ body: {} }, ""],
  ])("follows the version line with the app-version answer %o", async (reply, suffix) => {
    svc = fakeService().on("GET /api/app-version", reply);
    shell();
    expect(screen.getByTestId("version-line").textContent).toBe(`v0.6.14 · ${BUILD_STAMP}`);
    await flush();
    expect(screen.getByTestId("version-line").textContent).toBe(`v0.6.14 · ${BUILD_STAMP}${suffix}`);
    expect(svc.to("GET /api/app-version")).toHaveLength(1);
  });

  it("shows the stored account, or 已登录, and hides the digest dot only on the digest", async () => {
    fakeService();
    signIn("t", "me@example.com");
    const { rerender } = shell("stream");
    expect(screen.getByText("me@example.com")).toBeTruthy();
    expect(screen.getByTestId("digest-dot")).toBeTruthy();
    rerender(
      <WideShell screen="digest" navigate={() => {}} immersive>
        <p />
      </WideShell>,
    );
    expect(screen.queryByTestId("digest-dot")).toBeNull();
    cleanup();
    localStorage.removeItem("qlet.email");
    shell();
    expect(screen.getByText("已登录")).toBeTruthy();
  });

  it("signs out at once and reloads 300 ms later", async () => {
    vi.useFakeTimers();
    const svc = fakeService().on("POST /api/auth/logout", { body: {} });
    signIn();
    const reload = vi.fn();
    vi.stubGlobal("location", { ...location, reload });
    shell();
    fireEvent.click(screen.getByRole("button", { name: "退出登录" }));
    expect(localStorage.getItem("qlet.token")).toBeNull();
    expect(svc.to("POST /api/auth/logout")).toHaveLength(1);
    vi.advanceTimersByTime(299);
    expect(reload).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(reload).toHaveBeenCalledTimes(1);
  });
});

describe("scroll bar held back until the user's first sign", () => {
  const column = () => document.querySelector('[data-scroll="content"]')!;
  const late = () => column().getAttribute("data-scrollbar");
  const shell = () =>
    render(
      <WideShell screen="stream" navigate={() => {}} immersive>
        <p>内容</p>
      </WideShell>,
    );
  beforeEach(() => {
    fakeService();
    resetLateScrollbar();
  });
  afterEach(() => resetLateScrollbar());

  it.each<[string, (target: Window) => void, boolean]>([
    ["a pointer move", (w) => fireEvent.pointerMove(w, { movementX: 3, movementY: 0 }), false],
    ["a press", (w) => fireEvent.pointerDown(w), false],
    ["a key", (w) => fireEvent.keyDown(w, { key: "PageDown" }), false],
    ["a touch", (w) => fireEvent.touchStart(w), false],
    // The wheel's own scroll goes first: the column is laid out anew only after it.
    ["the wheel", (w) => fireEvent.wheel(w, { deltaY: 40 }), true],
  ])("overlay bars: none on the column until %s, then the engine's own", async (_, sign, afterTheEvent) => {
    shell();
    expect(late()).toBe("later");
    act(() => sign(window));
    expect(late()).toBe(afterTheEvent ? "later" : null);
    await act(() => new Promise((done) => setTimeout(done)));
    expect(late()).toBeNull();
  });

  it("keeps it back for a move without movement (the window mapped under the pointer), in the narrow shell too, and not once the user was seen", () => {
    shell();
    act(() => void fireEvent.pointerMove(window, { movementX: 0, movementY: 0 }));
    expect(late()).toBe("later");
    cleanup();
    render(<NarrowShell />);
    expect(late()).toBe("later");
    const inline = (column() as HTMLElement).style.cssText;
    act(() => void fireEvent.keyDown(window, { key: "ArrowDown" }));
    expect(late()).toBeNull();
    expect((column() as HTMLElement).style.cssText).toBe(inline);
    cleanup();
    shell();
    expect(late()).toBeNull();
  });

  it("never holds back bars that take room in the layout", () => {
    const width = vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(115);
    shell();
    expect(late()).toBeNull();
    width.mockRestore();
  });
});

describe("narrow toast", () => {
  it("replaces the text, restarts the time, hides 2200 ms after the last show, and is quiet when not shown", () => {
    vi.useFakeTimers();
    expect(() => showNarrowToast("没人看")).not.toThrow();
    render(<NarrowToast />);
    const el = screen.getByRole("status");
    act(() => showNarrowToast("第一条"));
    expect(el.textContent).toBe("第一条");
    expect(el.style.opacity).toBe("1");
    act(() => vi.advanceTimersByTime(2000));
    act(() => showNarrowToast("第二条"));
    act(() => vi.advanceTimersByTime(2000));
    expect([el.textContent, el.style.opacity]).toEqual(["第二条", "1"]);
    act(() => vi.advanceTimersByTime(200));
    expect(el.style.opacity).toBe("0");
    cleanup();
    expect(() => showNarrowToast("又没人看")).not.toThrow();
  });
});

describe("backdrop look by the hour", () => {
  it("is dusk at 18:30, night from 19:00 within a minute, and leaves no look behind", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date(2026, 5, 21, 18, 59, 30));
    const { unmount } = render(<SkyBackdrop />);
    expect(document.documentElement.getAttribute("data-sky")).toBe("dusk");
    act(() => vi.advanceTimersByTime(60_000));
    expect(document.documentElement.getAttribute("data-sky")).toBe("night");
    unmount();
    expect(document.documentElement.hasAttribute("data-sky")).toBe(false);
  });

  it("sets no look by day", () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date(2026, 5, 21, 9, 0));
    render(<SkyBackdrop />);
    expect(document.documentElement.hasAttribute("data-sky")).toBe(false);
  });
});

describe("open memos", () => {
  const memo = (id: string, at?: string) => ({ id, what: "备忘 " + id, at });

  function list() {
    const redraw = vi.fn();
    const view = render(<MemoList memos={store.memos.slice()} onChange={redraw} />);
    return { redraw, view };
  }

  it("marks a memo due by today's UTC date", () => {
    fakeService();
    const today = new Date().toISOString().slice(0, 10);
    store.memos.push(memo("due", today), memo("later", "2999-01-01"), memo("open"));
    list();
    const rows = screen.getAllByTestId("memo-row").map((r) => r.textContent);
    expect(rows[0]).toContain("· 今天");
    expect(rows[1]).not.toContain("· 今天");
    expect(rows[2]).not.toContain("· 今天");
  });

  it("collapses a finished memo, ignores a second press, and removes it after 220 ms", async () => {
    vi.useFakeTimers();
    const svc = fakeService().on("DELETE /api/memos/m1", { body: {} });
    store.memos.push(memo("m1"));
    const { redraw } = list();
    const done = screen.getByRole("button", { name: "完成" });
    fireEvent.click(done);
    fireEvent.click(done);
    expect(screen.getByTestId("memo-row").className).toContain("closing");
    expect(store.memos).toHaveLength(1);
    act(() => vi.advanceTimersByTime(220));
    expect(store.memos).toHaveLength(0);
    expect(redraw).toHaveBeenCalledTimes(1);
    expect(svc.to("DELETE /api/memos/m1")).toHaveLength(1);
  });

  it("removes at once when the user prefers reduced motion", () => {
    reducedMotion = true;
    const svc = fakeService().on("DELETE /api/memos/m2", { status: 500, body: {} });
    store.memos.push(memo("m2"));
    list();
    fireEvent.click(screen.getByRole("button", { name: "完成" }));
    expect(store.memos).toHaveLength(0);
    expect(svc.to("DELETE /api/memos/m2")).toHaveLength(1);
  });
});

describe("narrow shell", () => {
  // The whole shell is drawn and queried by role several times, which jsdom does slowly on a busy
  // machine: the default five seconds bounds a hang, not this test's work.
  it("refreshes the store on creation, switches tabs, and opens the quick sheet and the search slot", { timeout: 20000 }, async () => {
    const svc = fakeService();
    signIn();
    render(<NarrowShell />);
    await flush();
    expect(svc.to("GET /api/fragments")).toHaveLength(1);
    expect(screen.getByText(/还什么都没扔。/).textContent).toBe("还什么都没扔。点右下角「扔一条」，想起什么记什么。");

    fireEvent.click(screen.getByRole("button", { name: "主题" }));
    expect(screen.getByRole("region", { name: "主题" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "主题" }).getAttribute("aria-current")).toBe("page");

    fireEvent.click(screen.getByRole("button", { name: "时间流" }));
    fireEvent.click(screen.getByRole("button", { name: "检索" }));
    expect(screen.getByRole("dialog", { name: "检索" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "检索" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "扔一条" }));
    expect(screen.getByRole("dialog", { name: "扔一条" })).toBeTruthy();
  });
});
