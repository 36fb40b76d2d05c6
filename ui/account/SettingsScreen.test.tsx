import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PageEvent } from "../data/protocol";
import { readHotkey } from "../shared/hotkey";
import { applySettings, localUtcOffset } from "../data/account-settings";
import { store } from "../data/store";
import { fakeService, settle, signIn, type FakeService } from "../data/testing/fake-service";
import { NOT_YET, SettingsScreen } from "./SettingsScreen";

let svc: FakeService;
// What the service keeps, on this page's own wall clock (so the page has no clock to report).
const stored = (extra = {}) => ({ clipboard: "all", deliveryTime: "周日 20:00", moodCover: true, weeklyDigest: true, utcOffset: localUtcOffset(), ...extra });

beforeEach(() => {
  signIn("tok-1", "me@example.com");
  svc = fakeService()
    .on("GET /api/me/settings", { body: stored() })
    .on("POST /api/me/settings", (r) => ({ body: { ...stored(), ...(r.body as object) } }))
    .on("POST /api/insights/toggle", { body: { items: [{ id: "i1", kind: "x", text: "一条洞察" }] } });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  localStorage.clear();
  store.clear();
});

async function show() {
  render(<SettingsScreen />);
  await act(async () => settle(20));
}
const row = (name: string) => screen.getByRole("group", { name });

describe("the settings screen", () => {
  it("shows the account's stored switches and sends a change with only what changed", async () => {
    await show();
    expect(within(row("剪贴板感知")).getByRole("radio", { name: "全量收取" }).getAttribute("aria-checked")).toBe("true");
    expect(within(row("送达时刻")).getByRole("button").textContent).toBe("周日 20:00");

    fireEvent.click(screen.getByRole("switch", { name: "心情氛围封面" }));
    expect(screen.getByRole("switch", { name: "心情氛围封面" }).getAttribute("aria-checked")).toBe("false");
    await act(async () => settle(20));
    expect(svc.to("POST /api/me/settings").map((r) => r.body)).toEqual([{ moodCover: false }]);
  });

  it("a refused change goes back and says why", async () => {
    svc.on("POST /api/me/settings", { status: 503, body: { error: "服务暂时不可用" } });
    await show();
    fireEvent.click(within(row("剪贴板感知")).getByRole("radio", { name: "关闭" }));
    expect(within(row("剪贴板感知")).getByRole("radio", { name: "关闭" }).getAttribute("aria-checked")).toBe("true");
    await act(async () => settle(20));
    expect(within(row("剪贴板感知")).getByRole("radio", { name: "全量收取" }).getAttribute("aria-checked")).toBe("true");
    expect(document.querySelector("[role=status]")!.textContent).toBe("服务暂时不可用");
  });

  it("the insights switch turns the service's insights on and fills them in", async () => {
    localStorage.setItem("qlet.insights", "0");
    await show();
    const sync = vi.fn();
    window.addEventListener("qlet:sync-now", sync);
    fireEvent.click(screen.getByRole("switch", { name: "洞察" }));
    await act(async () => settle(20));
    expect(svc.to("POST /api/insights/toggle")[0].body).toEqual({ enabled: true });
    expect(localStorage.getItem("qlet.insights")).toBe("1");
    expect(store.insights.map((i) => i.id)).toEqual(["i1"]);
    expect(sync).toHaveBeenCalled();
    window.removeEventListener("qlet:sync-now", sync);
  });

  it("rows whose effect this version lacks say so, and the local mode has no switch; the delivery rows act", async () => {
    await show();
    expect(within(row("本地处理模式")).queryByRole("switch")).toBeNull();
    expect(within(row("本地处理模式")).getByText(NOT_YET.localMode)).toBeTruthy();
    for (const name of ["剪贴板感知", "应用黑名单", "每周回礼", "送达时刻", "封面随心情变化"]) expect(within(row(name)).queryByTestId("not-yet")).toBeNull();
  });

  it("the weekly digest switch is the account's subscription: a stopped digest shows off and turns back on", async () => {
    svc.on("GET /api/me/settings", { body: stored({ weeklyDigest: false }) });
    await show();
    const weekly = screen.getByRole("switch", { name: "每周回礼" });
    expect(weekly.getAttribute("aria-checked")).toBe("false");
    fireEvent.click(weekly);
    await act(async () => settle(20));
    expect(svc.to("POST /api/me/settings").map((r) => r.body)).toEqual([{ weeklyDigest: true }]);
    expect(screen.getByRole("switch", { name: "每周回礼" }).getAttribute("aria-checked")).toBe("true");
    expect(store.settings.weeklyDigest).toBe(true);
  });

  it("tells the service this page's wall clock when it keeps another", async () => {
    svc.on("GET /api/me/settings", { body: stored({ utcOffset: 480 + 60 }) });
    await show();
    expect(svc.to("POST /api/me/settings").map((r) => r.body)).toEqual([{ utcOffset: localUtcOffset() }]);
    expect(store.settings.utcOffset).toBe(localUtcOffset());
  });

  it("a change another device made, arriving with a sync, redraws the switches", async () => {
    await show();
    expect(screen.getByRole("switch", { name: "心情氛围封面" }).getAttribute("aria-checked")).toBe("true");
    act(() => applySettings({ moodCover: false, deliveryTime: "周一 08:00" }));
    expect(screen.getByRole("switch", { name: "心情氛围封面" }).getAttribute("aria-checked")).toBe("false");
    expect(within(row("送达时刻")).getByRole("button").textContent).toBe("周一 08:00");
  });

  it("records a new capture shortcut and tells the host relay", async () => {
    await show();
    const changed = vi.fn();
    window.addEventListener(PageEvent.hotkeyChanged, changed);
    fireEvent.click(screen.getByRole("button", { name: /Shift/ }));
    fireEvent.keyDown(screen.getByRole("button", { name: "按下新组合键…" }), { key: "k", ctrlKey: true, altKey: true });
    expect(readHotkey()).toBe("Ctrl+Alt+K");
    expect(changed).toHaveBeenCalledTimes(1);
    window.removeEventListener(PageEvent.hotkeyChanged, changed);
  });

  it("the sync row follows every recorded outcome", async () => {
    await show();
    expect(screen.getByTestId("sync-line").textContent).toBe("还没有同步记录。");
    act(() => {
      localStorage.setItem("qlet.syncState", JSON.stringify({ at: new Date().toISOString(), ok: false, error: "" }));
      window.dispatchEvent(new CustomEvent("qlet:sync-state"));
    });
    expect(screen.getByTestId("sync-line").textContent).toBe("上次同步失败（网络不通），正在后台自动重试；这期间看到的是本机缓存。");
  });

  it("shows the month's usage against its limit", async () => {
    Object.assign(store.usage, { limit: 200, byTask: [{ task: "分类", cost: 12.5 }, { task: "摘要", cost: 7.5 }], throttled: true, lastBatchLog: "batch 7 ok" });
    await show();
    expect(screen.getByTestId("usage-total").textContent).toBe("¥20.00 / 上限 ¥200.00");
    const bars = screen.getAllByTestId("usage-task").map((li) => (li.querySelector("span > span") as HTMLElement).style.width);
    expect(bars).toEqual(["6.25%", "3.75%"]);
    expect(screen.getByText(/当前处于降档状态。/)).toBeTruthy();
    expect(screen.getByText("batch 7 ok")).toBeTruthy();
  });

  it("signed out, it says so, and 退出登录 only reloads, without a sign-out request", async () => {
    localStorage.clear();
    vi.useFakeTimers();
    const reload = vi.fn();
    vi.stubGlobal("location", { ...location, reload });
    render(<SettingsScreen />);
    expect(within(row("未登录")).getByText("尚未登录，数据只保留在本机。")).toBeTruthy();
    fireEvent.click(within(row("未登录")).getByRole("button", { name: "退出登录" }));
    await act(async () => vi.advanceTimersByTime(300));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(svc.to("POST /api/auth/logout")).toHaveLength(0);
  });

  it("opens the account panel from 打开, 导出 and 注销…", async () => {
    svc.on("GET /api/me", { body: { userId: "u", createdAt: "2026-01-01T00:00:00Z", fragmentCount: 0, hasPassword: false, idents: [] } })
      .on("GET /api/me/sessions", { body: [] })
      .on("GET /api/auth/captcha-config", { body: {} });
    await show();
    for (const [name, button] of [
      ["账号与安全", "打开"],
      ["导出全部数据", "导出"],
      ["注销账号", "注销…"],
    ]) {
      fireEvent.click(within(row(name)).getByRole("button", { name: button }));
      await act(async () => settle(20));
      expect(screen.getByTestId("account-panel")).toBeTruthy();
      // 导出 lands on the export itself.
      if (button === "导出") expect(document.activeElement?.textContent).toBe("Markdown");
      fireEvent.click(screen.getByRole("button", { name: "← 返回" }));
      expect(screen.queryByTestId("account-panel")).toBeNull();
    }
  });
});
