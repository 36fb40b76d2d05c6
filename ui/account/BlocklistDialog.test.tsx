// "管理名单" on the settings screen: the account's list, each change sent to the
// service and put in force in the host at once, a refused change put back.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const host = vi.hoisted(() => ({ switches: [] as unknown[] }));
vi.mock("../data/host", () => ({
  hasHostBridge: () => true,
  emit: async (event: string, payload: unknown) => {
    if (event === "qlet:capture-settings") host.switches.push(payload);
  },
  listen: async () => () => {},
  invoke: async () => null,
}));

import { localUtcOffset } from "../data/account-settings";
import { BLOCKLIST_PRESETS } from "../data/capture-settings";
import { store } from "../data/store";
import { fakeService, settle, signIn, type FakeService } from "../data/testing/fake-service";
import { programNameProblem } from "./BlocklistDialog";
import { SettingsScreen } from "./SettingsScreen";

let svc: FakeService;
let stored: Record<string, unknown>;

beforeEach(() => {
  signIn("tok-1", "me@example.com");
  host.switches = [];
  // On this page's own wall clock, so the page has no clock to report.
  stored = { clipboard: "confirm", deliveryTime: "周一 08:00", moodCover: true, blocklist: [...BLOCKLIST_PRESETS], utcOffset: localUtcOffset() };
  svc = fakeService()
    .on("GET /api/me/settings", () => ({ body: stored }))
    .on("POST /api/me/settings", (r) => {
      stored = { ...stored, ...(r.body as object) };
      return { body: stored };
    });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
  store.clear();
});

async function openList() {
  render(<SettingsScreen />);
  await act(async () => settle(20));
  fireEvent.click(within(screen.getByRole("group", { name: "应用黑名单" })).getByRole("button", { name: "管理名单" }));
  return screen.getByRole("dialog", { name: "应用黑名单" });
}
const listed = (dialog: HTMLElement) =>
  within(within(dialog).getByRole("list", { name: "名单" }))
    .queryAllByRole("listitem")
    .map((li) => li.firstChild!.textContent);
const lastTold = () => host.switches[host.switches.length - 1] as { clipboard: string; blocklist: string[] };

describe("the app blocklist", () => {
  it("lists the twelve presets, removes and adds with effect at once, and restores the presets", async () => {
    const dialog = await openList();
    expect(listed(dialog)).toEqual(BLOCKLIST_PRESETS);
    expect(BLOCKLIST_PRESETS).toHaveLength(12);

    fireEvent.click(within(dialog).getByRole("button", { name: "移除 Bitwarden" }));
    expect(listed(dialog)).not.toContain("Bitwarden");
    expect(lastTold().blocklist).not.toContain("Bitwarden"); // before the service answers
    await act(async () => settle(20));
    expect(svc.to("POST /api/me/settings").at(-1)!.body).toEqual({ blocklist: BLOCKLIST_PRESETS.filter((p) => p !== "Bitwarden") });

    fireEvent.change(within(dialog).getByRole("textbox", { name: "程序名" }), { target: { value: "  Proton Pass " } });
    fireEvent.click(within(dialog).getByRole("button", { name: "添加" }));
    await act(async () => settle(20));
    expect(listed(dialog).at(-1)).toBe("Proton Pass");
    expect(lastTold()).toEqual({ clipboard: "confirm", blocklist: stored.blocklist });

    fireEvent.click(within(dialog).getByRole("button", { name: "恢复预置（1）" }));
    await act(async () => settle(20));
    expect(listed(dialog)).toEqual(expect.arrayContaining([...BLOCKLIST_PRESETS, "Proton Pass"]));
    expect(within(dialog).queryByRole("button", { name: /恢复预置/ })).toBeNull();
  });

  it("says why a name cannot be added", async () => {
    const dialog = await openList();
    const input = within(dialog).getByRole("textbox", { name: "程序名" });
    fireEvent.change(input, { target: { value: "keepassxc" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "添加" }));
    expect(within(dialog).getByRole("alert").textContent).toBe("名单里已经有它了");
    expect(svc.to("POST /api/me/settings")).toHaveLength(0);
    expect.soft(programNameProblem("   ", [])).toBe("请输入程序名");
    expect.soft(programNameProblem("x".repeat(65), [])).toBe("程序名最多 64 个字符");
    expect.soft(programNameProblem("x".repeat(64), [])).toBeNull();
  });

  it("a change the service refuses goes back in the list and in the host", async () => {
    svc.on("POST /api/me/settings", { status: 503, body: { error: "服务暂时不可用" } });
    const dialog = await openList();
    fireEvent.click(within(dialog).getByRole("button", { name: "移除 KeePassXC" }));
    expect(lastTold().blocklist).not.toContain("KeePassXC");
    await act(async () => settle(20));
    expect(listed(dialog)).toContain("KeePassXC");
    expect(lastTold().blocklist).toContain("KeePassXC");
    expect(document.querySelector("[role=status]")!.textContent).toBe("服务暂时不可用");
  });
});
