// The sheet's interactions in real Chromium: input-method guards, the image
// viewer with its one address renewal, and marking passages in the comb view.
import "../../styles/app.css";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { userEvent } from "vitest/browser";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { CombItem, Fragment } from "../../data/records";
import { store } from "../../data/store";
import { fakeService, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { CombScreen } from "../comb/CombScreen";
import { DetailSheet } from "./DetailSheet";

const WAIT = { timeout: 10000 };
let svc: FakeService;

beforeEach(() => {
  svc = fakeService();
  signIn();
});
afterEach(() => {
  cleanup();
  store.clear();
  localStorage.clear();
});

function open(f: Fragment, onClose = () => {}) {
  if (!store.fragmentById(f.id)) store.fragments.push(f);
  return render(<DetailSheet fragment={f} onClose={onClose} />);
}

/** A key press as an input method sends it while composing (either signal alone counts). */
function composingKey(target: Element, key: string, how: "isComposing" | "keyCode229") {
  const init: KeyboardEventInit & { keyCode?: number } = { key, bubbles: true, cancelable: true };
  if (how === "isComposing") init.isComposing = true;
  else init.keyCode = 229;
  target.dispatchEvent(new KeyboardEvent("keydown", init));
}

const corrections = () => svc.to("POST /api/fragments/f1/corrections").map((r) => r.body);

describe("input-method guards", () => {
  beforeEach(() => {
    svc.on("POST /api/fragments/f1/corrections", (r) => ({ body: { fragment: { ...store.fragmentById("f1")!, category: (r.body as { newValue?: string }).newValue ?? "工作" } } }));
  });

  it.each(["isComposing", "keyCode229"] as const)("Enter and Escape while composing (%s) neither send nor close", async (how) => {
    let closed = 0;
    open(fragment("f1", { category: "工作" }), () => closed++);
    await userEvent.click(screen.getByTestId("category-chip"));
    const input = screen.getByPlaceholderText("自定义…");
    await userEvent.type(input, "灵感");
    composingKey(input, "Enter", how);
    composingKey(input, "Escape", how);
    await new Promise((r) => setTimeout(r, 50));
    expect(corrections()).toEqual([]);
    expect(screen.getByPlaceholderText("自定义…")).toBeTruthy();
    expect(closed).toBe(0);

    // Once the composition is over, Enter sends the typed category.
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(corrections()).toEqual([{ field: "category", oldValue: "工作", newValue: "灵感" }]), WAIT);
    expect(closed).toBe(0);
  });

  it("Escape in the tag input closes only the input; a second Escape closes the sheet", async () => {
    let closed = 0;
    open(fragment("f1"), () => closed++);
    await userEvent.click(screen.getByRole("button", { name: "补标签" }));
    const input = screen.getByPlaceholderText("新标签");
    await userEvent.type(input, "周会");
    composingKey(input, "Enter", "isComposing");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByPlaceholderText("新标签")).toBeNull();
    expect(corrections()).toEqual([]);
    expect(closed).toBe(0);
    await userEvent.keyboard("{Escape}");
    expect(closed).toBe(1);
  });

  it("a thought is not recorded by Enter while composing, and is once it is over", async () => {
    svc.on("GET /api/fragments/f1/comb", { body: { items: [{ id: "p1", status: "todo", spawned: false, free: true, title: "方向", thoughts: [] }] } });
    svc.on("POST /api/fragments/f1/comb/p1/thoughts", (r) => ({ status: 201, body: { id: "t1", ...(r.body as object) } }));
    render(<CombScreen fragment={fragment("f1")} onBack={() => {}} />);
    const input = await screen.findByPlaceholderText("想法，回车记下", {}, WAIT);
    await userEvent.type(input, "要不要先问老板");
    composingKey(input, "Enter", "keyCode229");
    expect(svc.to("POST /api/fragments/f1/comb/p1/thoughts")).toEqual([]);
    await userEvent.keyboard("{Enter}");
    await screen.findByText("要不要先问老板", {}, WAIT);
    expect(svc.to("POST /api/fragments/f1/comb/p1/thoughts").map((r) => r.body)).toEqual([{ who: "我的疑问", txt: "要不要先问老板" }]);
    expect((input as HTMLInputElement).value).toBe("");
  });
});

function pngUrl(): string {
  const canvas = document.createElement("canvas");
  canvas.width = 60;
  canvas.height = 40;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#a63d2f";
  ctx.fillRect(0, 0, 60, 40);
  return canvas.toDataURL("image/png");
}

describe("attachments and the image viewer", () => {
  it("opens the image above the sheet and closes on any click", async () => {
    const url = pngUrl();
    open(fragment("f1", { mediaType: "image", attachments: [{ id: "m1", kind: "image", url }, { id: "m2", kind: "image", url: null }] }));
    expect(screen.getByText("图片还没送到服务器")).toBeTruthy();
    const img = screen.getByTestId("sheet-attachments").querySelector("img")!;
    await waitFor(() => expect(img.naturalWidth).toBe(60), WAIT);
    await userEvent.click(img);
    const viewer = await screen.findByTestId("image-viewer", {}, WAIT);
    // On the page itself, covering the window rather than the sheet.
    expect(viewer.parentElement).toBe(document.body);
    const box = viewer.getBoundingClientRect();
    expect([box.width, box.height]).toEqual([innerWidth, innerHeight]);
    expect(viewer.querySelector("img")!.getAttribute("src")).toBe(url);
    await userEvent.click(viewer);
    await waitFor(() => expect(screen.queryByTestId("image-viewer")).toBeNull(), WAIT);
  });

  it("an image that fails to load asks once for a new address and shows it", async () => {
    const url = pngUrl();
    svc.on("POST /api/media/refresh", { body: { items: [{ id: "m1", url }] } });
    const f = fragment("f1", { mediaType: "image", attachments: [{ id: "m1", kind: "image", url: "/media/expired.png" }] });
    open(f);
    const img = screen.getByTestId("sheet-attachments").querySelector("img")!;
    await waitFor(() => expect(img.naturalWidth).toBe(60), WAIT);
    expect(svc.to("POST /api/media/refresh").map((r) => r.body)).toEqual([{ ids: ["m1"] }]);
    expect(store.fragmentById("f1")!.attachments![0].url).toBe(url);
  });

  it("a renewed address that fails again is not renewed a second time", async () => {
    svc.on("POST /api/media/refresh", { body: { items: [{ id: "m1", url: "/media/still-broken.png" }] } });
    open(fragment("f1", { attachments: [{ id: "m1", kind: "image", url: "/media/expired.png" }] }));
    const img = screen.getByTestId("sheet-attachments").querySelector("img")!;
    await waitFor(() => expect(img.getAttribute("src")).toBe("/media/still-broken.png"), WAIT);
    await new Promise((resolve) => img.addEventListener("error", resolve, { once: true }));
    await new Promise((r) => setTimeout(r, 100));
    expect(svc.to("POST /api/media/refresh")).toHaveLength(1);
  });
});

describe("marking a passage in the comb view", () => {
  const content = "第一段讲预算。第二段讲人手不够的风险，要尽快补人。第三段是别的事。";
  const piles = (items: CombItem[]) => svc.on("GET /api/fragments/f1/comb", { body: { items } });

  /** Selects [start, end) of the text the way a mouse drag would leave it, then releases. */
  async function select(start: number, end: number, endOutside = false) {
    const segments = await screen.findByTestId("comb-segments", {}, WAIT);
    const walker = document.createTreeWalker(segments, NodeFilter.SHOW_TEXT);
    const nodes: Text[] = [];
    while (walker.nextNode()) nodes.push(walker.currentNode as Text);
    const at = (offset: number): [Text, number] => {
      let left = offset;
      for (const node of nodes) {
        if (left <= node.length) return [node, left];
        left -= node.length;
      }
      throw new Error("offset beyond the text");
    };
    const [a, ao] = at(start);
    const sel = getSelection()!;
    if (endOutside) {
      sel.setBaseAndExtent(a, ao, screen.getByText("小 堆"), 0);
    } else {
      const [b, bo] = at(end);
      sel.setBaseAndExtent(a, ao, b, bo);
    }
    segments.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    await new Promise((r) => setTimeout(r, 30));
  }

  function screenFor(items: CombItem[]) {
    piles(items);
    svc.on("POST /api/fragments/f1/comb", (r) => ({ status: 201, body: { id: "new", status: "todo", spawned: false, thoughts: [], ...(r.body as object) } }));
    return render(<CombScreen fragment={fragment("f1", { content })} onBack={() => {}} />);
  }

  it("a real selection floats 立为小堆 above it and becomes a pile at its offsets", async () => {
    screenFor([]);
    await screen.findByText("还没有小堆", { exact: false }, WAIT);
    await select(7, 25);
    const button = await screen.findByRole("button", { name: "立为小堆" }, WAIT);
    const range = getSelection()!.getRangeAt(0).getBoundingClientRect();
    const box = button.getBoundingClientRect();
    expect(Math.abs(box.left + box.width / 2 - (range.left + range.width / 2))).toBeLessThan(2);
    expect(Math.abs(box.top - (range.top - 34))).toBeLessThan(2);

    await userEvent.click(button);
    await waitFor(() => expect(document.querySelector("[data-pile-card=new]")).toBeTruthy(), WAIT);
    expect(svc.to("POST /api/fragments/f1/comb").map((r) => r.body)).toEqual([
      { quoteStart: 7, quoteEnd: 25, quoteText: content.slice(7, 25) },
    ]);
    expect(getSelection()!.isCollapsed).toBe(true);
    expect(screen.queryByRole("button", { name: "立为小堆" })).toBeNull();
    expect(document.querySelector("mark[data-pile=new]")!.textContent).toBe(content.slice(7, 25));
  });

  it("refuses an overlap with a notice and allows a passage touching one at its end", async () => {
    screenFor([{ id: "old", quoteStart: 7, quoteEnd: 14, quoteText: content.slice(7, 14), status: "todo", spawned: false, thoughts: [] }]);
    await waitFor(() => expect(document.querySelector("mark[data-pile=old]")).toBeTruthy(), WAIT);
    await select(10, 20);
    expect((await screen.findByTestId("comb-notice", {}, WAIT)).textContent).toBe("这段已经有小堆了");
    expect(screen.queryByRole("button", { name: "立为小堆" })).toBeNull();

    await select(14, 20);
    await screen.findByRole("button", { name: "立为小堆" }, WAIT);
    expect(screen.queryByTestId("comb-notice")).toBeNull();
  });

  it.each([
    ["one character", 3, 4, false],
    ["a selection ending outside the text", 3, 10, true],
  ])("no candidate for %s", async (_n, start, end, outside) => {
    screenFor([]);
    await screen.findByText("还没有小堆", { exact: false }, WAIT);
    await select(start, end, outside);
    expect(screen.queryByRole("button", { name: "立为小堆" })).toBeNull();
  });

  it("a failed creation says so and clears the selection", async () => {
    screenFor([]);
    svc.on("POST /api/fragments/f1/comb", { status: 503, body: {} });
    await screen.findByText("还没有小堆", { exact: false }, WAIT);
    await select(0, 6);
    await userEvent.click(await screen.findByRole("button", { name: "立为小堆" }, WAIT));
    expect((await screen.findByTestId("comb-notice", {}, WAIT)).textContent).toBe("没立成，网络问题稍后再试");
    expect(getSelection()!.isCollapsed).toBe(true);
    expect(document.querySelector("[data-pile-card]")).toBeNull();
  });

  it("clicking a quoted passage brings its pile into view and flashes it", async () => {
    const many: CombItem[] = Array.from({ length: 12 }, (_, i) => ({ id: "p" + i, free: true, title: "堆 " + i, status: "todo", spawned: false, thoughts: [] }));
    many.push({ id: "q", quoteStart: 0, quoteEnd: 6, quoteText: content.slice(0, 6), status: "todo", spawned: false, thoughts: [] });
    screenFor(many);
    const mark = await waitFor(() => {
      const found = document.querySelector<HTMLElement>("mark[data-pile=q]");
      if (!found) throw new Error("not drawn yet");
      return found;
    }, WAIT);
    await act(async () => mark.click());
    const card = document.querySelector<HTMLElement>("[data-pile-card=q]")!;
    expect(card.getBoundingClientRect().top).toBeGreaterThan(innerHeight);
    await waitFor(() => expect(card.style.borderColor).toBe("var(--color-seal)"), WAIT);
    await waitFor(() => {
      const box = card.getBoundingClientRect();
      expect(box.top >= 0 && box.bottom <= innerHeight).toBe(true);
    }, WAIT);
    expect(mark.style.background).toBe("rgba(166, 61, 47, 0.34)");
  });
});
