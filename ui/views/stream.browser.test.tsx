import "../styles/app.css";
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Fragment } from "../data/records";
import { store } from "../data/store";
import { fragment as record } from "../data/testing/fixtures";
import { publish } from "../data/sync-status";
import { DayColumn } from "./DayColumn";
import { StreamScreen } from "./StreamScreen";
import { MAX_GAP, MIN_GAP } from "./day-board";
import { LEAST_CARD_HEIGHT } from "./card-model";

function fragment(id: string, capturedAt: Date, content: string, over: Partial<Fragment> = {}): Fragment {
  return record(id, { capturedAt: capturedAt.toISOString(), content, ...over });
}

const today = (h: number, m = 0) => {
  const d = new Date();
  d.setHours(h, m, 0, 0);
  return d;
};

const daysAgo = (days: number, h: number) => {
  const d = today(h);
  d.setDate(d.getDate() - days);
  return d;
};

function boxes(container: HTMLElement) {
  return [...container.querySelectorAll<HTMLElement>("[data-testid=day-board] > div.absolute.right-0")].map((el) => ({
    id: el.querySelector("[data-frag-id]")!.getAttribute("data-frag-id"),
    top: el.offsetTop,
    bottom: el.offsetTop + el.offsetHeight,
  }));
}

afterEach(() => {
  cleanup();
  store.clear();
  localStorage.clear();
});

describe("a day board in a real layout", () => {
  it("places cards of any height newest first, 16–48 px apart, before the first paint", () => {
    const list = [
      fragment("a", today(9, 0), "短"),
      fragment("b", today(9, 1), "长".repeat(60)),
      fragment("c", today(15, 30), "中等长度的一句话，刚好不够四十个字。"),
      fragment("d", today(23, 50), "带格式", { formatted: "# 标题\n\n- **一**\n- 二" }),
      fragment("e", today(0, 0), "零点"),
    ];
    // Whatever the first effect measured is what the first frame shows: no provisional spacing.
    const { container } = render(
      <div style={{ width: 700 }}>
        <DayColumn offset={0} index={0} eager fragments={list} landing={new Set()} onOpen={() => {}} />
      </div>,
    );
    const placed = boxes(container);
    expect(placed.map((b) => b.id)).toEqual(["d", "c", "b", "a", "e"]);
    expect(placed[0].top).toBe(0);
    for (let i = 1; i < placed.length; i++) {
      const gap = placed[i].top - placed[i - 1].bottom;
      expect(gap).toBeGreaterThanOrEqual(MIN_GAP - 1);
      expect(gap).toBeLessThanOrEqual(MAX_GAP + 1);
    }
    // b and a are a minute apart: the smallest gap.
    expect(placed[3].top - placed[2].bottom).toBeCloseTo(MIN_GAP, 0);
    const board = container.querySelector<HTMLElement>("[data-testid=day-board]")!;
    expect(board.offsetHeight).toBe(Math.max(120, placed[4].bottom + 24));
  });

  it("holds long and formatted cards to 176 px and lets short ones take their height", () => {
    const { container } = render(
      <div style={{ width: 700 }}>
        <DayColumn
          offset={0}
          index={0}
          eager fragments={[
            fragment("long", today(10), "字".repeat(40)),
            fragment("short", today(9), "字".repeat(39)),
            fragment("fmt", today(8), "x", { formatted: "一句" }),
            fragment("least", today(7), "字", { tags: [], channel: "" }),
          ]}
          landing={new Set()}
          onOpen={() => {}}
        />
      </div>,
    );
    const height = (id: string) => container.querySelector<HTMLElement>(`[data-frag-id=${id}]`)!.offsetHeight;
    expect(height("long")).toBe(176);
    expect(height("fmt")).toBe(176);
    expect(height("short")).toBeLessThan(176);
    // What the first frame counts on to fill the window.
    expect(height("least")).toBeGreaterThanOrEqual(LEAST_CARD_HEIGHT);
  });

  it.each([
    ["on screen", 0],
    ["far below the view", 6000],
  ])("draws a day's later cards straight at their places, %s", async (_where, above) => {
    // The first cards come with the first frame, the rest with the next one; none slides in
    // from a provisional place, and fixed cards off screen keep their size.
    const kinds = [
      (h: number) => fragment(`short${h}`, today(h), "短句"),
      (h: number) => fragment(`long${h}`, today(h), "字".repeat(60)),
      (h: number) => fragment(`fmt${h}`, today(h), "x", { formatted: "# 标题\n\n- 一\n- 二" }),
    ];
    const list = Array.from({ length: 12 }, (_, i) => kinds[i % 3](22 - i));
    const { container } = render(
      <div style={{ width: 700 }}>
        <div style={{ height: above }} />
        <DayColumn offset={0} index={0} eager fragments={list} landing={new Set()} onOpen={() => {}} />
      </div>,
    );
    await vi.waitFor(() => expect(boxes(container)).toHaveLength(12));
    const placed = boxes(container);
    for (const [i, box] of placed.entries()) {
      const height = box.bottom - box.top;
      if (box.id!.startsWith("short")) expect(height).toBeLessThan(176);
      else expect(height).toBe(176);
      if (i > 0) expect(box.top - placed[i - 1].bottom).toBeGreaterThanOrEqual(MIN_GAP - 1);
    }
  });

  it("moves the cards below when one grows after an image loads", async () => {
    const { container } = render(
      <div style={{ width: 700 }}>
        <DayColumn offset={0} index={0} eager fragments={[fragment("top", today(12), "上"), fragment("below", today(11), "下")]} landing={new Set()} onOpen={() => {}} />
      </div>,
    );
    const before = boxes(container)[1].top;
    const card = container.querySelector<HTMLElement>("[data-frag-id=top]")!;
    card.style.minHeight = "300px";
    // The cards below slide to their new places over 500 ms, in frames a busy machine may deliver late.
    await vi.waitFor(() => expect(boxes(container)[1].top).toBeGreaterThanOrEqual(before + 150), { timeout: 5000, interval: 50 });
  });
});

describe("revealing days", () => {
  const waitFor = async (check: () => boolean) => {
    for (let i = 0; i < 100 && !check(); i++) await new Promise((r) => setTimeout(r, 20));
    return check();
  };

  it("reveals a day far taller than the window once it fills part of it", async () => {
    const many = Array.from({ length: 300 }, (_, i) => fragment("m" + i, today(23, 0), "第 " + i + " 条"));
    const { container } = render(
      <div style={{ width: 700 }}>
        <DayColumn offset={40} index={0} eager fragments={many} landing={new Set()} onOpen={() => {}} />
      </div>,
    );
    const day = container.querySelector("section")!;
    expect(day.offsetHeight).toBeGreaterThan(window.innerHeight * 10);
    expect(await waitFor(() => day.classList.contains("in"))).toBe(true);
  });

  it("staggers the entrance by position, at most 240 ms", () => {
    const { container } = render(
      <div style={{ width: 700 }}>
        {[0, 1, 6].map((index) => (
          <DayColumn key={index} offset={50 + index} index={index} eager fragments={[fragment("s" + index, today(9), "x")]} landing={new Set()} onOpen={() => {}} />
        ))}
      </div>,
    );
    const delays = [...container.querySelectorAll<HTMLElement>("section")].map((el) => el.style.getPropertyValue("--stagger"));
    expect(delays).toEqual(["0ms", "60ms", "240ms"]);
  });
});

describe("the wide stream follows the broadcast", () => {
  beforeEach(() => {
    store.fragments.push(fragment("old", today(8), "早上的"), fragment("local-cold", today(7), "开屏前排队的", { state: "processing" }));
  });

  it("lands only placeholders that appear after it was created, and never their stored records", async () => {
    const { container } = render(<StreamScreen onOpen={() => {}} />);
    const landing = () => [...container.querySelectorAll(".frag-landing [data-frag-id]")].map((el) => el.getAttribute("data-frag-id"));
    expect(landing()).toEqual([]);

    await act(async () => {
      store.fragments.unshift(fragment("local-new", new Date(), "刚扔的", { state: "processing" }));
      publish({ kind: "ok" });
    });
    expect(landing()).toEqual(["local-new"]);
    expect(container.querySelector("[data-frag-id=local-new]")!.textContent).toContain("还没送到服务器");

    await act(async () => {
      store.fragments[0] = fragment("srv-1", new Date(), "刚扔的", { state: "processing", clientId: "new" });
      publish({ kind: "ok" });
    });
    expect(landing()).toEqual([]);
    expect(container.querySelector("[data-frag-id=srv-1]")!.textContent).toContain("整理中 · 稍后自动更新");

    await act(async () => {
      // The processing watch merges fields into the same record.
      Object.assign(store.fragments[0], { state: "ready", category: "工作" });
      publish({ kind: "ok" });
    });
    expect(container.querySelector("[data-frag-id=srv-1]")!.textContent).toContain("已就绪");
  });

  it("still shows what has not gone out when the stream is shown again", () => {
    publish({ kind: "sync-fail", pending: 1 });
    const { container } = render(<StreamScreen onOpen={() => {}} />);
    expect(container.querySelector("[data-testid=delivery-line]")!.textContent).toContain("有 1 条还没送到服务器");
    publish({ kind: "ok" });
  });

  it.each([
    [{ kind: "sync-fail" as const, pending: 2 }, "有 2 条还没送到服务器，已存在本机，联网后会自动补发", true],
    [{ kind: "no-auth" as const, pending: 1 }, "没登录（或登录过期了），有 1 条已存在本机，登录后自动补发", false],
  ])("shows the delivery line for %o", async (status, text, retry) => {
    const { container, queryByRole } = render(<StreamScreen onOpen={() => {}} />);
    await act(async () => publish(status));
    expect(container.querySelector("[data-testid=delivery-line]")!.textContent).toContain(text);
    expect(!!queryByRole("button", { name: "现在重试" })).toBe(retry);
    await act(async () => publish({ kind: "ok" }));
    expect(container.querySelector("[data-testid=delivery-line]")).toBeNull();
  });
});

describe("the first screenful first", () => {
  it("commits the leading days alone, holding the page's height for the others until the next frame", async () => {
    // 30 days of 10 cards; far below the view, so no day but the leading one is drawn.
    for (let day = 0; day < 30; day++) for (let i = 0; i < 10; i++) store.fragments.push(fragment(`d${day}-${i}`, daysAgo(day, 20 - i), "第 " + i + " 条"));
    publish({ kind: "ok" });
    const { container } = render(
      <div style={{ width: 760 }}>
        <div style={{ height: 20000 }} />
        <StreamScreen onOpen={() => {}} />
      </div>,
    );
    const days = () => container.querySelectorAll("section[data-day]").length;
    const stream = container.querySelector<HTMLElement>("[data-testid=stream]")!;
    const leading = container.querySelector<HTMLElement>("section[data-day]")!;
    // The leading day grows by itself when its later cards come; the others must not move the page.
    const heldRoom = () => stream.offsetHeight - leading.offsetHeight;
    expect(days()).toBe(1);
    const roomFirst = heldRoom();
    await vi.waitFor(() => expect(days()).toBe(30));
    expect(heldRoom()).toBe(roomFirst);
  });

  it.each([
    ["short", (i: number) => ({ content: `第 ${i} 条` })],
    ["formatted", (i: number) => ({ content: "x", formatted: `# 第 ${i} 条` })],
    ["mixed", (i: number) => ({ content: i % 3 ? `第 ${i} 条` : "长".repeat(50) })],
  ])("splits a day of %s cards across the first frame: its first cards fill the window and keep their places", async (_kind, over) => {
    for (let i = 0; i < 30; i++) store.fragments.push(fragment(`c${i}`, today(23, 59 - i * 2), "", over(i)));
    publish({ kind: "ok" });
    const { container } = render(
      <div style={{ width: 760 }}>
        <StreamScreen onOpen={() => {}} />
      </div>,
    );
    // The first commit, before any frame.
    const slots = () => [...container.querySelectorAll<HTMLElement>("[data-testid=day-board] > div.absolute.right-0")];
    const first = slots().map((el) => ({ id: el.dataset.id, top: el.style.top }));
    expect(first.length).toBeLessThan(30);
    const last = slots().at(-1)!;
    expect(last.getBoundingClientRect().bottom).toBeGreaterThanOrEqual(window.innerHeight);
    await vi.waitFor(() => expect(slots()).toHaveLength(30));
    expect(slots().slice(0, first.length).map((el) => ({ id: el.dataset.id, top: el.style.top }))).toEqual(first);
  });

  it("draws and reveals each day as it comes near the view, and only those", async () => {
    for (let day = 0; day < 30; day++) for (let i = 0; i < 8; i++) store.fragments.push(fragment(`n${day}-${i}`, daysAgo(day, 20 - i), "第 " + i + " 条"));
    publish({ kind: "ok" });
    const { container } = render(
      <div style={{ width: 760 }}>
        <StreamScreen onOpen={() => {}} />
      </div>,
    );
    const day = (offset: number) => container.querySelector<HTMLElement>(`section[data-day="${offset}"]`);
    const cards = (offset: number) => day(offset)?.querySelectorAll("[data-frag-id]").length ?? 0;
    await vi.waitFor(() => expect(day(29)).not.toBeNull());
    expect(cards(29)).toBe(0);
    expect(day(29)!.classList.contains("in")).toBe(false);
    day(29)!.scrollIntoView();
    await vi.waitFor(() => expect(cards(29)).toBe(8));
    await vi.waitFor(() => expect(day(29)!.classList.contains("in")).toBe(true));
    // The days in between never came near: they stay undrawn until they do.
    expect(cards(15)).toBe(0);
    day(15)!.scrollIntoView();
    await vi.waitFor(() => expect(cards(15)).toBe(8));
    window.scrollTo(0, 0);
  });

  it("draws a day that only came in later one frame after it, with the days before it", async () => {
    store.fragments.push(fragment("t", today(9), "今天的"));
    publish({ kind: "ok" });
    const { container } = render(<StreamScreen onOpen={() => {}} />);
    expect(container.querySelectorAll("section[data-day]").length).toBe(1);
    await act(async () => {
      for (let day = 1; day <= 3; day++) store.fragments.push(fragment(`old${day}`, daysAgo(day, 9), "早先的"));
      publish({ kind: "ok" });
    });
    // One fragment a day: the budget of first cards takes every day at once.
    expect([...container.querySelectorAll("section[data-day]")].map((s) => s.getAttribute("data-day"))).toEqual(["0", "1", "2", "3"]);
  });
});

describe("days whose cards are not drawn yet", () => {
  it("show what the records hold when they come near, after changes in place and fragments swapped between them", async () => {
    for (let day = 0; day < 30; day++) for (let i = 0; i < 8; i++) store.fragments.push(fragment(`s${day}-${i}`, daysAgo(day, 20 - i), `第 ${day} 天 ${i}`));
    publish({ kind: "ok" });
    const { container } = render(
      <div style={{ width: 760 }}>
        <StreamScreen onOpen={() => {}} />
      </div>,
    );
    const day = (offset: number) => container.querySelector<HTMLElement>(`section[data-day="${offset}"]`)!;
    const ids = (offset: number) => [...day(offset).querySelectorAll("[data-frag-id]")].map((el) => el.getAttribute("data-frag-id")).sort();
    await vi.waitFor(() => expect(day(29)).not.toBeNull());
    await act(async () => {
      // Merged in place, as the data layer does; the two days keep their counts.
      Object.assign(store.fragmentById("s20-3")!, { content: "改过的一条" });
      Object.assign(store.fragmentById("s21-0")!, { capturedAt: daysAgo(22, 21).toISOString() });
      Object.assign(store.fragmentById("s22-0")!, { capturedAt: daysAgo(21, 21).toISOString() });
      publish({ kind: "ok" });
    });
    for (const offset of [20, 21, 22]) {
      day(offset).scrollIntoView();
      await vi.waitFor(() => expect(ids(offset)).toHaveLength(8));
    }
    expect(day(20).querySelector("[data-frag-id=s20-3]")!.textContent).toContain("改过的一条");
    expect(ids(21)).toContain("s22-0");
    expect(ids(21)).not.toContain("s21-0");
    expect(ids(22)).toContain("s21-0");
    window.scrollTo(0, 0);
  });
});

describe("a delta draws the cards in view first", () => {
  // Today: 20 cards an hour apart, far taller than the test's window; yesterday: 2 cards.
  const setUp = (content: (i: number) => string, cards = 20) => {
    for (let i = 0; i < cards; i++) store.fragments.push(fragment(`v${i}`, today(22 - i), content(i)));
    for (let i = 0; i < 2; i++) store.fragments.push(fragment(`y${i}`, daysAgo(1, 20 - i), `昨天 ${i}`));
    publish({ kind: "ok" });
    const { container } = render(
      <div style={{ width: 760 }}>
        <StreamScreen onOpen={() => {}} />
      </div>,
    );
    return container;
  };
  const long = (i: number) => `第 ${i} 条 ` + "长".repeat(50);
  const card = (id: string) => document.querySelector<HTMLElement>(`[data-frag-id=${id}]`);
  const placed = (container: HTMLElement) =>
    [...container.querySelectorAll<HTMLElement>("section[data-day='0'] [data-testid=day-board] > div.absolute.right-0")].map((el) => ({
      id: el.dataset.id!,
      // The placed top, not the one a slide is passing through.
      top: parseFloat(el.style.top),
      height: el.offsetHeight,
    }));
  const drawYesterday = async (container: HTMLElement) => {
    // A day is drawn once it has come near, and stays drawn.
    container.querySelector("section[data-day='1']")!.scrollIntoView();
    await vi.waitFor(() => expect(card("y1")).not.toBeNull());
    window.scrollTo(0, 0);
  };
  const changed = (el: Element) => el.textContent!.includes("改过");

  /**
   * Applies `change` to every record and publishes; resolves with what the frame
   * that first shows the change paints: read by a resize observer made after the
   * change's commit, so it runs after layout and after the page's own
   * observers, before the paint.
   */
  async function frameAfter(container: HTMLElement, change: (f: Fragment) => void) {
    const shows = new Promise<{ stale: string[]; held: string[] }>((resolve) => {
      const watch = new MutationObserver(() => {
        watch.disconnect();
        const frame = new ResizeObserver(() => {
          frame.disconnect();
          const cards = [...container.querySelectorAll<HTMLElement>("[data-frag-id]")].filter((el) => !changed(el));
          // Where each card is placed (a moved card may still be sliding there).
          const inView = (el: HTMLElement) => {
            const slot = el.closest<HTMLElement>("[data-id]")!;
            return slot.parentElement!.getBoundingClientRect().top + parseFloat(slot.style.top) < window.innerHeight;
          };
          resolve({ stale: cards.filter(inView).map((el) => el.dataset.fragId!), held: cards.map((el) => el.dataset.fragId!) });
        });
        frame.observe(container);
      });
      watch.observe(container, { subtree: true, childList: true, characterData: true });
    });
    await act(async () => {
      for (const f of store.fragments) change(f);
      publish({ kind: "ok" });
    });
    const seen = await shows;
    await vi.waitFor(() => expect([...container.querySelectorAll("[data-frag-id]")].every(changed)).toBe(true));
    return seen;
  }

  const moveV11 = (f: Fragment, to: Date) => f.id === "v11" && (f.capturedAt = to.toISOString());
  it.each([
    ["cards grow by a line", (i: number) => `第 ${i} 条`, (f: Fragment) => (f.content += "\n改过")],
    ["cards above shrink, bringing later ones into view", long, (f: Fragment) => (f.content = f.content.slice(0, 5) + "改过")],
    ["a card below the view moves to the top of its day", long, (f: Fragment) => ((f.content += "改过"), moveV11(f, today(23, 30)))],
    ["a card below the view moves to another day", long, (f: Fragment) => ((f.content += "改过"), moveV11(f, daysAgo(1, 23)))],
  ] as const)("%s: the frame shows no card in the window with old text, and all end placed by their new heights", async (name, content, change) => {
    const container = setUp(content);
    await vi.waitFor(() => expect(placed(container)).toHaveLength(20));
    await drawYesterday(container);
    const { stale, held } = await frameAfter(container, change);
    expect(stale).toEqual([]);
    // The window holds the day's first cards only: the last ones come a frame later.
    expect(held).toContain("v18");
    await vi.waitFor(() => {
      const cards = placed(container);
      for (let i = 1; i < cards.length; i++) expect(cards[i].top - cards[i - 1].top - cards[i - 1].height).toBeGreaterThanOrEqual(MIN_GAP - 1);
    });
    expect(container.querySelectorAll("[data-frag-id=v11]")).toHaveLength(1);
    if (name.includes("another day")) expect(card("v11")!.closest("section")!.dataset.day).toBe("1");
  });

  it("draws the next day's cards in the same frame when the day above shrinks and brings them into view", async () => {
    // Three tall cards today put yesterday's board below the view; drawn one line each, they bring it up.
    const container = setUp((i) => `第 ${i} 条` + "\n".repeat(16), 3);
    await drawYesterday(container);
    const yesterday = () => container.querySelector("section[data-day='1'] [data-testid=day-board]")!.getBoundingClientRect().top;
    expect(yesterday()).toBeGreaterThan(window.innerHeight * 1.25);
    const { stale } = await frameAfter(container, (f) => (f.content = f.content.trim() + "改过"));
    expect(yesterday()).toBeLessThan(window.innerHeight - 200);
    expect(stale).toEqual([]);
  });
});
