import "../styles/app.css";
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { userEvent } from "vitest/browser";
import { CaptureRoot } from "./CaptureRoot";

// A host bridge that records what the page emits and lets the test play the host's events.
const bridge = vi.hoisted(() => ({
  present: true,
  emitted: [] as { event: string; payload: unknown; at: number }[],
  listeners: new Map<string, Set<(e: { payload: unknown }) => void>>(),
  drags: 0,
  journal: [] as Record<string, unknown>[],
  // Set to make the journal write fail, or hold it until released.
  journalFails: false,
  journalGate: null as Promise<void> | null,
  // The unsent text as the host keeps it; its read waits for the gate when one is set.
  draft: "",
  draftGate: null as Promise<void> | null,
}));
vi.mock("../data/host", () => ({
  hasHostBridge: () => bridge.present,
  invoke: async (command: string, args: Record<string, unknown>) => {
    if (command === "read_capture_draft") {
      await bridge.draftGate;
      return bridge.draft;
    }
    if (command === "save_capture_draft") {
      bridge.draft = args.html as string;
      return true;
    }
    if (command !== "journal_capture") return null;
    await bridge.journalGate;
    if (bridge.journalFails) throw new Error("journal: disk full");
    bridge.journal.push(args);
    return true;
  },
  startDrag: () => {
    bridge.drags += 1;
  },
  emit: async (event: string, payload: unknown = null) => {
    bridge.emitted.push({ event, payload, at: Date.now() });
  },
  listen: async (event: string, handler: (e: { payload: unknown }) => void) => {
    const set = bridge.listeners.get(event) ?? new Set();
    set.add(handler);
    bridge.listeners.set(event, set);
    return () => set.delete(handler);
  },
}));

const hostSays = (event: string) => bridge.listeners.get(event)?.forEach((h) => h({ payload: null }));
const emitted = (event: string) => bridge.emitted.filter((e) => e.event === event);

beforeEach(() => {
  bridge.present = true;
  bridge.emitted = [];
  bridge.listeners.clear();
  bridge.drags = 0;
  bridge.journal = [];
  bridge.journalFails = false;
  bridge.journalGate = null;
  bridge.draft = "";
  bridge.draftGate = null;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
  document.documentElement.removeAttribute("data-sky");
});

/** Draws the card once the host has answered with the kept draft. */
async function renderCapture() {
  const view = render(<CaptureRoot />);
  while (!view.queryByRole("textbox")) await act(async () => {});
  const editor = view.getByRole("textbox") as HTMLElement;
  return { ...view, editor };
}

async function typeAndSend(editor: HTMLElement, text: string) {
  editor.focus();
  await userEvent.keyboard(`${text}{Control>}{Enter}{/Control}`);
  // The journal write answers on the next turns of the event loop.
  await act(async () => {});
}

describe("focus", () => {
  it("focuses the editing area 80 ms after drawing and after every showing, keeping the text", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const c = await renderCapture();
    vi.advanceTimersByTime(80);
    expect(document.activeElement).toBe(c.editor);
    await userEvent.keyboard("half a thought");

    c.editor.blur();
    await vi.waitFor(() => expect(bridge.listeners.get("qlet:capture-shown")?.size).toBe(1));
    hostSays("qlet:capture-shown");
    vi.advanceTimersByTime(79);
    expect(document.activeElement).not.toBe(c.editor);
    vi.advanceTimersByTime(1);
    expect(document.activeElement).toBe(c.editor);
    expect(c.editor.textContent).toBe("half a thought");
  });

  it("stops listening for showings when it goes away", async () => {
    const c = await renderCapture();
    await vi.waitFor(() => expect(bridge.listeners.get("qlet:capture-shown")?.size).toBe(1));
    c.unmount();
    expect(bridge.listeners.get("qlet:capture-shown")?.size).toBe(0);
  });
});

describe("send and hand-over", () => {
  it("keeps the capture for the main window, announces it with its client id, confirms and hides 700 ms later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const c = await renderCapture();
    await typeAndSend(c.editor, "buy **milk**");
    const [captured] = emitted("qlet:captured");
    const payload = captured.payload as { text: string; mediaIds: string[]; clientId: string };
    expect(payload).toMatchObject({ text: "buy **milk**", mediaIds: [] });
    expect(payload.clientId).toMatch(/^c[0-9a-z]+$/);
    expect(JSON.parse(localStorage.getItem(`qlet.handover.${payload.clientId}`)!)).toMatchObject({
      clientId: payload.clientId,
      text: "buy **milk**",
      mediaIds: [],
    });
    expect(c.getByRole("status").textContent).toBe("已记下 · 稍后自动整理");
    expect(c.editor.textContent).toBe("");
    vi.advanceTimersByTime(699);
    expect(emitted("qlet:capture-closed")).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(emitted("qlet:capture-closed")).toHaveLength(1);
    await vi.waitFor(() => expect(c.queryByRole("status")).toBeNull());
  });

  it("hands over a second send made during the confirmation and hides 700 ms after the last", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const c = await renderCapture();
    await typeAndSend(c.editor, "first");
    vi.advanceTimersByTime(400);
    await typeAndSend(c.editor, "second");
    expect(emitted("qlet:captured").map((e) => (e.payload as { text: string }).text)).toEqual(["first", "second"]);
    const ids = emitted("qlet:captured").map((e) => (e.payload as { clientId: string }).clientId);
    expect(new Set(ids).size).toBe(2);
    vi.advanceTimersByTime(699);
    expect(emitted("qlet:capture-closed")).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(emitted("qlet:capture-closed")).toHaveLength(1);
  });

  it("sends text while signed out (images are what needs the account)", async () => {
    localStorage.removeItem("qlet.token");
    const c = await renderCapture();
    await typeAndSend(c.editor, "offline thought");
    expect(emitted("qlet:captured")).toHaveLength(1);
  });

  it("without the host bridge dispatches the in-page capture event and keeps no hand-over", async () => {
    bridge.present = false;
    const inPage: unknown[] = [];
    const onCapture = (e: Event) => inPage.push((e as CustomEvent).detail);
    window.addEventListener("qlet:capture", onCapture);
    try {
      const c = await renderCapture();
      await typeAndSend(c.editor, "browser only");
      expect(inPage).toEqual([{ text: "browser only", mediaIds: [] }]);
      expect(bridge.emitted).toEqual([]);
      expect(Object.keys(localStorage).filter((k) => k.startsWith("qlet.handover."))).toEqual([]);
    } finally {
      window.removeEventListener("qlet:capture", onCapture);
    }
  });
});

describe("the host's journal", () => {
  it("holds the confirmation until the capture is on disk, then announces it", async () => {
    let release!: () => void;
    bridge.journalGate = new Promise((r) => (release = r));
    const c = await renderCapture();
    await typeAndSend(c.editor, "先落盘");
    expect(c.queryByRole("status")).toBeNull();
    expect(emitted("qlet:captured")).toHaveLength(0);
    // The local store already holds it for the main window.
    expect(Object.keys(localStorage).filter((k) => k.startsWith("qlet.handover."))).toHaveLength(1);
    await act(async () => release());
    expect(c.getByRole("status").textContent).toBe("已记下 · 稍后自动整理");
    const [captured] = emitted("qlet:captured");
    expect(bridge.journal).toEqual([
      expect.objectContaining({ clientId: (captured.payload as { clientId: string }).clientId, text: "先落盘", mediaIds: [] }),
    ]);
  });

  it("still hands the capture over through the local store when the journal fails", async () => {
    bridge.journalFails = true;
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const c = await renderCapture();
    await typeAndSend(c.editor, "日志写不进");
    expect(emitted("qlet:captured")).toHaveLength(1);
    expect(c.getByRole("status").textContent).toBe("已记下 · 稍后自动整理");
    expect(errors).toHaveBeenCalledWith("[capture] journal:", expect.objectContaining({ message: "journal: disk full" }));
    errors.mockRestore();
  });
});

describe("look", () => {
  it.each([
    ["20:00", 20, 0, "night", "rgb(31, 33, 38)"],
    ["17:30", 17, 30, "dusk", "rgb(250, 244, 230)"],
    ["12:00", 12, 0, null, "rgb(253, 251, 244)"],
    ["04:59", 4, 59, "night", "rgb(31, 33, 38)"],
    ["05:00", 5, 0, null, "rgb(253, 251, 244)"],
  ])("at %s uses the matching card colours", async (_label, hour, minute, sky, panel) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 5, 10, hour, minute));
    const c = await renderCapture();
    const surface = c.container.querySelector<HTMLElement>(".sunny")!;
    expect(surface.getAttribute("data-sky")).toBe(sky);
    const card = c.getByText("扔给我").closest<HTMLElement>("[data-drag-region].relative")!;
    expect(getComputedStyle(card).backgroundColor).toBe(panel);
  });

  it("shows the stored shortcut with spaced plus signs, read afresh on the next showing", async () => {
    const c = await renderCapture();
    expect(c.getByTestId("capture-shortcut").textContent).toBe("Super + Shift + Space");
    localStorage.setItem("qlet.hotkey", "Ctrl+Alt+K");
    await vi.waitFor(() => expect(bridge.listeners.get("qlet:capture-shown")?.size).toBe(1));
    hostSays("qlet:capture-shown");
    await vi.waitFor(() => expect(c.getByTestId("capture-shortcut").textContent).toBe("Ctrl + Alt + K"));
  });
});

describe("moving the window", () => {
  it("starts a host drag from the background, card and header, never from the controls", async () => {
    const c = await renderCapture();
    const press = (el: Element) => el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
    press(c.getByText("按住拖动"));
    press(c.container.querySelector(".sunny")!);
    expect(bridge.drags).toBe(2);
    press(c.editor);
    press(c.getByText("记下"));
    press(c.getByTitle("加粗"));
    expect(bridge.drags).toBe(2);
    c.getByText("扔给我").dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 2 }));
    expect(bridge.drags).toBe(2);
  });
});

describe("unsent text", () => {
  it("comes back after a reload of the page until it is sent", async () => {
    let c = await renderCapture();
    c.editor.focus();
    await userEvent.keyboard("半句{Control>}b{/Control}粗体");
    await vi.waitFor(() => expect(bridge.draft).toContain("半句"));
    cleanup();

    c = await renderCapture();
    expect(c.editor.textContent).toBe("半句粗体");
    expect(c.editor.querySelector("b")?.textContent).toBe("粗体");
    // The card focuses its editing area by itself; typing goes on after the restored text.
    await vi.waitFor(() => expect(document.activeElement).toBe(c.editor));
    await userEvent.keyboard("！");
    expect(c.editor.textContent).toBe("半句粗体！");
    await userEvent.keyboard("{Control>}{Enter}{/Control}");
    expect(emitted("qlet:captured")).toHaveLength(1);
    await vi.waitFor(() => expect(bridge.draft).toBe(""));
    cleanup();

    expect((await renderCapture()).editor.textContent).toBe("");
  });

  it("holds the typing back until the kept text is drawn, so nothing lands before it", async () => {
    bridge.draft = "早先的";
    let answer!: () => void;
    bridge.draftGate = new Promise<void>((resolve) => (answer = resolve));
    const view = render(<CaptureRoot />);
    // Well past the 80 ms after which the card would otherwise say it is ready for keys.
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(view.queryByRole("textbox")).toBeNull();
    expect(emitted("qlet:capture-ready")).toHaveLength(0);

    answer();
    const editor = await view.findByRole("textbox");
    expect(editor.textContent).toBe("早先的");
    await vi.waitFor(() => expect(emitted("qlet:capture-ready")).toHaveLength(1));
    expect(document.activeElement).toBe(editor);
  });

  it("clears when the text is deleted, and kept markup is cleaned before it is shown", async () => {
    const c = await renderCapture();
    c.editor.focus();
    await userEvent.keyboard("ab");
    await vi.waitFor(() => expect(bridge.draft).toBe("ab"));
    await userEvent.keyboard("{Backspace}{Backspace}");
    await vi.waitFor(() => expect(bridge.draft).toBe(""));
    cleanup();

    bridge.draft = '<p onclick="x()">留着</p><img src="x" onerror="window.__pwned=1"><script>window.__pwned=2</script>';
    const again = await renderCapture();
    expect(again.editor.innerHTML).toBe("<p>留着</p>");
    expect((window as { __pwned?: number }).__pwned).toBeUndefined();
  });

  it("moves a draft the page kept itself over to the host once", async () => {
    localStorage.setItem("qlet.captureDraft", "<p>旧的</p>");
    const c = await renderCapture();
    expect(c.editor.textContent).toBe("旧的");
    expect(bridge.draft).toBe("<p>旧的</p>");
    expect(localStorage.getItem("qlet.captureDraft")).toBeNull();
  });
});

describe("Escape", () => {
  it("asks the host to hide the card and keeps the text", async () => {
    const c = await renderCapture();
    c.editor.focus();
    await userEvent.keyboard("留下{Escape}");
    expect(emitted("qlet:capture-closed")).toHaveLength(1);
    expect(c.editor.textContent).toBe("留下");
    expect(emitted("qlet:captured")).toHaveLength(0);
  });

  it("is left to the input method while it composes", async () => {
    const c = await renderCapture();
    c.editor.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", isComposing: true, bubbles: true }));
    expect(emitted("qlet:capture-closed")).toHaveLength(0);
  });
});
