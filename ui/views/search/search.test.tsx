import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { onPageEvent } from "../../data/page-events";
import { PageEvent } from "../../data/protocol";
import { refill, store } from "../../data/store";
import { fragment } from "../../data/testing/fixtures";
import { fakeService } from "../../data/testing/fake-service";
import { WideShell } from "../WideShell";
import { SearchPalette } from "./SearchPalette";
import { SearchScreen } from "./SearchScreen";
import { elapsedText, isSearchKey, paletteDate, fragmentLine } from "./search-model";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  store.clear();
});

describe("search screen", () => {
  beforeEach(() => {
    refill(store.fragments, [
      fragment("a", { content: "周会上定了预算" }),
      fragment("b", { content: "Budget review", summary: "季度预算" }),
      fragment("c", { content: "随手记", sourceApp: "Safari" }),
    ]);
  });

  const submit = (query: string) => {
    fireEvent.change(screen.getByRole("textbox", { name: "搜索" }), { target: { value: query } });
    fireEvent.click(screen.getByRole("button", { name: "搜索" }));
  };
  const header = () => screen.queryByTestId("search-header")?.textContent;
  const hitIds = () => [...document.querySelectorAll("article[data-frag-id]")].map((el) => el.getAttribute("data-frag-id"));

  it("does nothing for a blank query", () => {
    render(<SearchScreen onOpen={() => {}} />);
    submit("   ");
    expect(header()).toBeUndefined();
    expect(screen.queryByText("没找到？这句话值得留下来。")).toBeNull();
  });

  it.each([
    ["预算", ["a", "b"]],
    ["Safari", ["c"]],
    ["budget", []],
    ["Budget", ["b"]],
    ["没有这句", []],
  ])("finds %s in list order, every hit and exact case only", (query, ids) => {
    render(<SearchScreen onOpen={() => {}} />);
    submit(`  ${query} `);
    expect(header()).toMatch(new RegExp(`^「${query}」· ${ids.length} 条结果 · 本机检索 (<1|\\d+)ms$`));
    expect(hitIds()).toEqual(ids);
    expect(screen.getByText("没找到？这句话值得留下来。")).toBeTruthy();
  });

  it("reports the time the filter really took", () => {
    render(<SearchScreen onOpen={() => {}} />);
    fireEvent.change(screen.getByRole("textbox", { name: "搜索" }), { target: { value: "预算" } });
    vi.spyOn(performance, "now").mockReturnValueOnce(100).mockReturnValueOnce(112.6);
    fireEvent.click(screen.getByRole("button", { name: "搜索" }));
    expect(header()).toBe("「预算」· 2 条结果 · 本机检索 13ms");
  });

  it("keeps the results of the submit while the collection changes, and opens a hit", () => {
    const onOpen = vi.fn();
    render(<SearchScreen onOpen={onOpen} />);
    submit("预算");
    refill(store.fragments, [fragment("z", { content: "新的预算" })]);
    fireEvent.change(screen.getByRole("textbox", { name: "搜索" }), { target: { value: "别的" } });
    expect(hitIds()).toEqual(["a", "b"]);
    fireEvent.click(document.querySelector('article[data-frag-id="b"]')!);
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: "b" }));
  });

  it("keeps a query that found nothing as a new capture", () => {
    const captured: unknown[] = [];
    const off = onPageEvent(PageEvent.capture, (d) => captured.push(d));
    render(<SearchScreen onOpen={() => {}} />);
    submit("想起来的那句话");
    fireEvent.click(screen.getByRole("button", { name: "存为新碎片" }));
    off();
    expect(captured).toEqual(["想起来的那句话"]);
    expect(screen.getByText("已存为新碎片：「想起来的那句话」")).toBeTruthy();
  });

  it("labels the heading as one sentence and hides its single characters", () => {
    render(<SearchScreen onOpen={() => {}} />);
    const heading = screen.getByRole("heading", { name: "只记得个大概，也能找回来。" });
    const chars = heading.querySelectorAll("span[aria-hidden=true]");
    expect(chars).toHaveLength([..."只记得个大概，也能找回来。"].length);
    expect((chars[3] as HTMLElement).style.animationDelay).toBe("180ms");
  });
});

describe("search palette", () => {
  const type = (text: string) => fireEvent.change(screen.getByRole("textbox", { name: "搜索" }), { target: { value: text } });
  const rows = () => within(screen.getByTestId("palette-list")).queryAllByRole("button");

  it("lists the first 20 of 35 hits, recomputed on every keystroke", () => {
    refill(store.fragments, Array.from({ length: 40 }, (_, i) => fragment("f" + i, { content: (i < 35 ? "咖啡 " : "茶 ") + i })));
    render(<SearchPalette open onClose={() => {}} onOpen={() => {}} />);
    type("咖啡");
    expect(rows().map((r) => r.getAttribute("data-frag-id"))).toEqual(Array.from({ length: 20 }, (_, i) => "f" + i));
    type("茶");
    expect(rows()).toHaveLength(5);
  });

  it("shows the hint for an empty query, the no-hit text, and clears with the ✕", () => {
    refill(store.fragments, [fragment("a", { content: "咖啡" })]);
    render(<SearchPalette open onClose={() => {}} onOpen={() => {}} />);
    expect(screen.getByText("全文检索：内容、标签、摘要、来源。")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "清空" })).toBeNull();
    type("   ");
    expect(screen.getByText("全文检索：内容、标签、摘要、来源。")).toBeTruthy();
    type("绿茶");
    expect(screen.getByText("没搜到。换个词试试。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "清空" }));
    expect((screen.getByRole("textbox", { name: "搜索" }) as HTMLInputElement).value).toBe("");
  });

  it("keeps its query while closed, closes from the backdrop and Escape, and opens a hit", () => {
    refill(store.fragments, [fragment("a", { content: "咖啡" })]);
    const onClose = vi.fn();
    const onOpen = vi.fn();
    const { rerender } = render(<SearchPalette open onClose={onClose} onOpen={onOpen} />);
    type("咖啡");
    rerender(<SearchPalette open={false} onClose={onClose} onOpen={onOpen} />);
    expect(screen.queryByRole("dialog")).toBeNull();
    rerender(<SearchPalette open onClose={onClose} onOpen={onOpen} />);
    expect((screen.getByRole("textbox", { name: "搜索" }) as HTMLInputElement).value).toBe("咖啡");
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "搜索" }));
    fireEvent.click(screen.getByTestId("palette-backdrop"));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(2);
    fireEvent.click(rows()[0]);
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: "a" }));
  });

  it("dates a row with the month and day written in the stored timestamp, not the local date", () => {
    // 23:30 UTC on 1 March is already 2 March east of Greenwich; the row keeps the 1st.
    const late = fragment("a", { capturedAt: "2026-03-01T23:30:00.000Z" });
    expect(paletteDate(late)).toBe("03-01");
    refill(store.fragments, [{ ...late, content: "晚上的咖啡" }]);
    render(<SearchPalette open onClose={() => {}} onOpen={() => {}} />);
    type("咖啡");
    expect(rows()[0].textContent).toBe("晚上的咖啡03-01");
  });

  it("shows the tidied text flattened, cut to 40 characters", () => {
    const long = "一二三四五六七八九十".repeat(5);
    expect(fragmentLine(fragment("a", { content: long }))).toBe(long.slice(0, 40));
    expect(fragmentLine(fragment("b", { content: "原文", formatted: "## 标题\n- **要点**" }))).not.toMatch(/[#*-]/);
  });
});

describe("search key", () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent("keydown", { key: "k", ...init });
  it.each([
    ["Linux", { ctrlKey: true }, true],
    ["Linux", { metaKey: true }, false],
    ["Linux", { ctrlKey: true, shiftKey: true }, false],
    ["Linux", { ctrlKey: true, key: "K" }, true],
    ["MacIntel", { metaKey: true }, true],
    ["MacIntel", { ctrlKey: true }, false],
  ])("on %s, %o opens search: %s", (platform, init, opens) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    expect(isSearchKey(key(init))).toBe(opens);
  });

  it.each([
    [0.2, "<1ms"],
    [0.999, "<1ms"],
    [1, "1ms"],
    [12.5, "13ms"],
  ])("writes %f ms as %s", (ms, text) => expect(elapsedText(ms)).toBe(text));
});


describe("wide header", () => {
  it("names the platform's key and opens search with it", () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} }));
    vi.spyOn(navigator, "platform", "get").mockReturnValue("Linux x86_64");
    fakeService();
    const navigate = vi.fn();
    render(
      <WideShell screen="stream" navigate={navigate} immersive>
        <p />
      </WideShell>,
    );
    expect(screen.getByRole("button", { name: "检索 Ctrl K" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "k", metaKey: true });
    expect(navigate).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "k", ctrlKey: true });
    expect(navigate).toHaveBeenCalledWith("search");
  });
});
