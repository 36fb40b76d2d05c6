import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Keys, LocalStore } from "../../data/local-store";
import type { Insight } from "../../data/records";
import { mergeFields, refill, store } from "../../data/store";
import { fakeService, settle, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { InsightsScreen } from "./InsightsScreen";
import { NarrowInsights } from "./NarrowInsights";
import { sourcePillText, topCategoryText, weekSubtitle } from "./insights-model";

const flush = () => act(async () => settle(20));
const insight = (id: string, body: string, sourceFragIds: string[] = []): Insight => ({
  id,
  body,
  sourceFragIds,
  compareWindow: { start: "2026-11-01", end: "2026-12-21" },
});

let svc: FakeService;
beforeEach(() => {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} }));
  svc = fakeService();
  signIn();
  refill(store.fragments, [
    fragment("f16", { content: "一二三四五六七八九十一二三四五六" }),
    fragment("f17", { content: "一二三四五六七八九十一二三四五六七" }),
  ]);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
});

const switchEl = () => screen.getByRole("switch", { name: "开启洞察" });
const bodies = () => screen.queryAllByTestId("insight").map((el) => el.querySelector("p")!.textContent);

describe("insights screen", () => {
  it("is off without the stored switch and explains itself", () => {
    refill(store.insights, [insight("i1", "这个月多记了 3 条")]);
    render(<InsightsScreen onOpen={() => {}} />);
    expect(switchEl().getAttribute("aria-checked")).toBe("false");
    expect(screen.getByTestId("insights-off").textContent).toContain("洞察默认是关着的。");
    expect(bodies()).toEqual([]);
  });

  it("switches on from the intro, stores 1 and shows the service's new list", async () => {
    refill(store.insights, [insight("old", "旧的")]);
    svc.on("POST /api/insights/toggle", { body: { enabled: true, items: [insight("i1", "这个月多记了 3 条", ["f16", "missing", "f17"])] } });
    const onOpen = vi.fn();
    render(<InsightsScreen onOpen={onOpen} />);
    fireEvent.click(screen.getByRole("button", { name: "我知道了，开启" }));
    expect(LocalStore.get(Keys.insights)).toBe("1");
    expect(switchEl().getAttribute("aria-checked")).toBe("true");
    await flush();
    expect(svc.to("POST /api/insights/toggle")[0].body).toEqual({ enabled: true });
    expect(bodies()).toEqual(["这个月多记了 3 条"]);
    expect(store.insights.map((i) => i.id)).toEqual(["i1"]);
    // A pill per fragment held here; 16 characters stay whole, 17 are cut.
    const pills = screen.getAllByRole("button", { name: /^来自「/ });
    expect(pills.map((p) => p.textContent)).toEqual(["来自「一二三四五六七八九十一二三四五六」", "来自「一二三四五六七八九十一二三四五六…」"]);
    expect(pills[1].getAttribute("title")).toBe("一二三四五六七八九十一二三四五六七");
    expect(screen.getByText("比较窗口：2026-11 – 2026-12")).toBeTruthy();
    fireEvent.click(pills[1]);
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: "f17" }));
  });

  it("keeps the switch on and the list as it was when the request fails offline", async () => {
    refill(store.insights, [insight("i1", "留着的")]);
    svc.fetch.mockRejectedValue(new TypeError("Failed to fetch"));
    render(<InsightsScreen onOpen={() => {}} />);
    fireEvent.click(switchEl());
    await flush();
    expect(switchEl().getAttribute("aria-checked")).toBe("true");
    expect(LocalStore.get(Keys.insights)).toBe("1");
    expect(bodies()).toEqual(["留着的"]);
  });

  it("switches off: stores 0 and empties the list with the service's answer", async () => {
    LocalStore.set(Keys.insights, "1");
    refill(store.insights, [insight("i1", "一条")]);
    svc.on("POST /api/insights/toggle", { body: { enabled: false, items: [] } });
    render(<InsightsScreen onOpen={() => {}} />);
    fireEvent.click(switchEl());
    await flush();
    expect(LocalStore.get(Keys.insights)).toBe("0");
    expect(screen.getByTestId("insights-off")).toBeTruthy();
    expect(store.insights).toEqual([]);
  });

  it("removes a card marked 不准确 in this visit only", () => {
    LocalStore.set(Keys.insights, "1");
    refill(store.insights, [insight("i1", "第一条"), insight("i2", "第二条")]);
    render(<InsightsScreen onOpen={() => {}} />);
    fireEvent.click(screen.getAllByRole("button", { name: "不准确" })[0]);
    expect(bodies()).toEqual(["第二条"]);
    fireEvent.click(screen.getByRole("button", { name: "不准确" }));
    expect(screen.getByText("暂时没有可看的洞察。下个月会换一批新的来看。")).toBeTruthy();
    cleanup();
    render(<InsightsScreen onOpen={() => {}} />);
    expect(bodies()).toEqual(["第一条", "第二条"]);
    expect(svc.requests).toEqual([]);
  });
});

describe("narrow insights tab", () => {
  it("sums up the week, the digest entries and the insights", () => {
    LocalStore.set(Keys.insights, "1");
    mergeFields(store.digest, {
      id: "dg-1",
      periodStart: "2026-03-02",
      periodEnd: "2026-03-08",
      statsSummary: { total: 12, byCategory: { a: 2, b: 5, c: 5 }, freshCount: 3 },
      entries: [{ id: "mood", title: "这周的心情", body: "有 2 条", sourceFragIds: ["f16", "x"], responseOptions: ["说得对"], currentResponse: "", consumed: false }],
    });
    refill(store.insights, [insight("i1", "多记了", ["f16"])]);
    render(<NarrowInsights onOpen={() => {}} />);
    const card = screen.getByRole("region", { name: "这周记了什么" });
    expect(card.textContent).toBe("这周记了什么碎片总数12 条最多类别5 条 · b新长出的3 条");
    expect(screen.getByText("这周的心情 · 来自 2 条碎片")).toBeTruthy();
    // On the narrow tab the ellipsis is always there, after 14 characters.
    expect(screen.getByRole("button", { name: /^来自「/ }).textContent).toBe("来自「一二三四五六七八九十一二三四…」");
    expect(screen.getByText("比较窗口 2026-11 – 2026-12 · 非诊断")).toBeTruthy();
  });

  it("says the digest is still sealed, and switches insights on before reloading", async () => {
    const reload = vi.fn();
    vi.stubGlobal("location", { ...location, reload });
    let answer!: () => void;
    svc.on("POST /api/insights/toggle", () => new Promise((resolve) => (answer = () => resolve({ body: { items: [] } }))));
    store.settings.deliveryTime = "周日 20:00";
    render(<NarrowInsights onOpen={() => {}} />);
    expect(screen.getByText("封好了。周日晚上送到，你可以到时候拆。")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "我知道了，开启" }));
    expect(LocalStore.get(Keys.insights)).toBe("1");
    await flush();
    // The reload waits for the service to have heard the switch.
    expect(svc.to("POST /api/insights/toggle")[0].body).toEqual({ enabled: true });
    expect(reload).not.toHaveBeenCalled();
    answer();
    await flush();
    expect(reload).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ a: 2, b: 5, c: 5 }, "5 条 · b"],
    [{ 工作: 1 }, "1 条 · 工作"],
    [{}, "—"],
  ])("names the largest category of %o as %s", (byCategory, text) => expect(topCategoryText(byCategory)).toBe(text));

  it.each([
    [{ periodStart: "2026-03-02", periodEnd: "2026-03-08" }, new Date(2026, 2, 7), "第 1 周 · 03.02 – 03.08"],
    [{ periodStart: "2026-03-02", periodEnd: "2026-03-08" }, new Date(2026, 2, 8), "第 2 周 · 03.02 – 03.08"],
    [{ periodStart: "2026-03-30", periodEnd: "2026-04-05" }, new Date(2026, 2, 31), "第 5 周 · 03.30 – 04.05"],
    [{ periodStart: "", periodEnd: "" }, new Date(2026, 2, 8), "每周回顾"],
  ])("heads the tab for %o on %s as %s", (digest, today, text) => expect(weekSubtitle(digest, today)).toBe(text));

  it.each([
    ["一二三", 16, false, "来自「一二三」"],
    ["一二三", 14, true, "来自「一二三…」"],
    ["𠀀".repeat(17), 16, false, "来自「" + "𠀀".repeat(16) + "…」"],
  ])("pills %s (max %i, always %s) as %s", (content, max, always, text) => expect(sourcePillText(content, max, always)).toBe(text));
});
