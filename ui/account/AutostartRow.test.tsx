import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The desktop host's two commands over a stand-in for the session's autostart files.
const host = vi.hoisted(() => ({
  files: { enabled: true, system: true },
  calls: [] as { command: string; args: unknown }[],
  refuse: null as string | null,
  bridge: true,
}));
vi.mock("../data/host", () => ({
  hasHostBridge: () => host.bridge,
  invoke: async (command: string, args: { enabled?: boolean } = {}) => {
    host.calls.push({ command, args });
    if (command === "set_autostart") {
      if (host.refuse) throw new Error(host.refuse);
      host.files.enabled = args.enabled!;
    }
    return { ...host.files };
  },
}));

import { AutostartSetting } from "./AutostartRow";

beforeEach(() => {
  host.files = { enabled: true, system: true };
  host.calls = [];
  host.refuse = null;
  host.bridge = true;
});
afterEach(cleanup);

async function renderRow() {
  const view = render(<AutostartSetting />);
  await act(async () => {});
  return { ...view, toggle: () => view.getByRole("switch", { name: "登录时启动" }) };
}

describe("the start-at-login row", () => {
  it("shows what the host reads from the files", async () => {
    host.files = { enabled: false, system: false };
    const r = await renderRow();
    expect(r.getByText("登录时启动")).toBeTruthy();
    expect(r.toggle().getAttribute("aria-checked")).toBe("false");
    expect(host.calls).toEqual([{ command: "read_autostart", args: {} }]);
  });

  it("turns it off and on again, showing the state the host read back", async () => {
    const r = await renderRow();
    expect(r.toggle().getAttribute("aria-checked")).toBe("true");
    await act(async () => fireEvent.click(r.toggle()));
    expect(host.calls.at(-1)).toEqual({ command: "set_autostart", args: { enabled: false } });
    expect(r.toggle().getAttribute("aria-checked")).toBe("false");
    await act(async () => fireEvent.click(r.toggle()));
    expect(host.calls.at(-1)).toEqual({ command: "set_autostart", args: { enabled: true } });
    expect(r.toggle().getAttribute("aria-checked")).toBe("true");
  });

  it("says why a change failed and keeps showing what the files say", async () => {
    host.refuse = "cannot create /home/r/.config/autostart: Permission denied";
    const r = await renderRow();
    await act(async () => fireEvent.click(r.toggle()));
    expect(r.getByTestId("autostart-problem").textContent).toBe("没能关闭：cannot create /home/r/.config/autostart: Permission denied");
    expect(r.toggle().getAttribute("aria-checked")).toBe("true");
    expect(host.calls.at(-1)).toEqual({ command: "read_autostart", args: {} });
  });

  it("is not drawn outside the desktop client", async () => {
    host.bridge = false;
    const r = await renderRow();
    expect(r.container.textContent).toBe("");
    expect(host.calls).toEqual([]);
  });
});
