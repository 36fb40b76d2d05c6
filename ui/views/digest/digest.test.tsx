import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applySettings } from "../../data/account-settings";
import { onPageEvent } from "../../data/page-events";
import { PageEvent } from "../../data/protocol";
import type { Digest } from "../../data/records";
import { mergeFields, refill, store } from "../../data/store";
import { fakeService, settle, signIn, type FakeService } from "../../data/testing/fake-service";
import { fragment } from "../../data/testing/fixtures";
import { DigestScreen } from "./DigestScreen";
import { periodText, sealedText } from "./digest-model";

const flush = () => act(async () => settle(20));

function week(extra: Partial<Digest> = {}): Partial<Digest> {
  return {
    id: "dg-2026-03-02",
    periodStart: "2026-03-02",
    periodEnd: "2026-03-08",
    statsSummary: { total: 7, byCategory: { 工作: 5, 生活: 2 }, freshCount: 1 },
    moodCoord: { v: 0.26, a: 0.76, confidence: 0.9 },
    entries: [
      { id: "cat:工作", title: "「工作」这周 5 条", body: "最近的几条：周会。", sourceFragIds: ["f1", "f2", "gone"], responseOptions: ["有用", "不太对"], currentResponse: "", consumed: false },
      { id: "mood", title: "这周的心情有些阴天", body: "有 2 条记下了情绪。", sourceFragIds: ["f2"], responseOptions: ["说得对"], currentResponse: "", consumed: false },
    ],
    ...extra,
  };
}

let svc: FakeService;
beforeEach(() => {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: false, media: query, addEventListener() {}, removeEventListener() {} }));
  svc = fakeService();
  signIn();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
});

const answered = () => screen.getByTestId("digest-answered").textContent;
const coverVar = (name: string) => screen.getByTestId("weather-cover").style.getPropertyValue(name);

describe("digest screen", () => {
  it("shows only the title over the fog cover when there is no digest", () => {
    render(<DigestScreen onOpen={() => {}} />);
    expect(screen.getByRole("heading", { name: "本周回礼" })).toBeTruthy();
    expect(screen.queryByTestId("digest-period")).toBeNull();
    expect(screen.queryByTestId("digest-count")).toBeNull();
    expect(answered()).toBe("0/0 已回应");
    expect(coverVar("--s1")).toBe("rgb(221,219,212)");
  });

  it("draws the period, the count line and the week's own mood", () => {
    mergeFields(store.digest, week());
    render(<DigestScreen onOpen={() => {}} />);
    expect(screen.getByTestId("digest-period").textContent).toBe("03.02 – 03.08");
    expect(screen.getByTestId("digest-count").textContent).toBe("你扔进来 7 条，我理出了这些东西。");
    expect(screen.getAllByTestId("digest-entry")).toHaveLength(2);
    expect(screen.getByText("来自 3 条碎片 ›")).toBeTruthy();
    expect(coverVar("--s1")).not.toBe("rgb(221,219,212)");
    expect(answered()).toBe("0/2 已回应");
  });

  it("with the mood cover switched off draws the neutral cover, and the week's own once it is back on", () => {
    mergeFields(store.digest, week());
    store.settings.moodCover = false;
    render(<DigestScreen onOpen={() => {}} />);
    expect(coverVar("--s1")).toBe("rgb(221,219,212)");
    expect(screen.getByTestId("digest-count").textContent).toBe("你扔进来 7 条，我理出了这些东西。");
    act(() => applySettings({ moodCover: true }));
    expect(coverVar("--s1")).not.toBe("rgb(221,219,212)");
  });

  it("shows an answer at once, sends it to the service and asks for a sync", async () => {
    mergeFields(store.digest, week());
    svc.on("POST /api/digests/dg-2026-03-02/responses", { body: { ok: true } });
    const syncs: unknown[] = [];
    const off = onPageEvent(PageEvent.syncNow, () => syncs.push(1));
    render(<DigestScreen onOpen={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "不太对" }));
    expect(screen.getByText("已记下你的回应：「不太对」")).toBeTruthy();
    expect(answered()).toBe("1/2 已回应");
    await flush();
    off();
    expect(svc.to("POST /api/digests/dg-2026-03-02/responses").map((r) => r.body)).toEqual([{ entryId: "cat:工作", response: "不太对" }]);
    expect(syncs).toHaveLength(1);
    // Kept in the store, so the next visit shows it answered too.
    cleanup();
    render(<DigestScreen onOpen={() => {}} />);
    expect(screen.getByText("已记下你的回应：「不太对」")).toBeTruthy();
  });

  it("takes an answer back and says why when the service refuses it", async () => {
    mergeFields(store.digest, week());
    svc.on("POST /api/digests/dg-2026-03-02/responses", { status: 400, body: { error: "回应只能是这一条给出的选项之一" } });
    render(<DigestScreen onOpen={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "说得对" }));
    await flush();
    expect(screen.queryByText(/已记下你的回应/)).toBeNull();
    expect(screen.getByRole("button", { name: "说得对" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("没能记下你的回应：回应只能是这一条给出的选项之一");
    expect(answered()).toBe("0/2 已回应");
    expect(store.digest.entries[1].consumed).toBe(false);
  });

  it("lists an entry's sources that this machine holds, each opening its sheet", () => {
    mergeFields(store.digest, week());
    refill(store.fragments, [fragment("f1", { content: "周会定了预算" }), fragment("f2", { content: "有点累" })]);
    const onOpen = vi.fn();
    render(<DigestScreen onOpen={onOpen} />);
    fireEvent.click(screen.getByText("来自 3 条碎片 ›"));
    const list = screen.getByRole("list", { name: "来源碎片" });
    expect([...list.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["周会定了预算", "有点累"]);
    fireEvent.click(screen.getByText("有点累"));
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: "f2" }));
  });

  it("stops the weekly digest through the account's setting and says so; a failure keeps the link", async () => {
    mergeFields(store.digest, week());
    svc.on("POST /api/me/settings", { status: 503, body: { error: "服务暂时不可用" } });
    render(<DigestScreen onOpen={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "不再每周寄给我" }));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("服务暂时不可用");
    svc.on("POST /api/me/settings", { body: { ...store.settings, weeklyDigest: false } });
    fireEvent.click(screen.getByRole("button", { name: "不再每周寄给我" }));
    await flush();
    expect(svc.to("POST /api/me/settings").map((r) => r.body)).toEqual([{ weeklyDigest: false }, { weeklyDigest: false }]);
    expect(store.settings.weeklyDigest).toBe(false);
    expect(screen.getByText("已不再每周寄送 · 可在设置里恢复")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "不再每周寄给我" })).toBeNull();
  });

  it.each([
    [{ periodStart: "2026-03-02", periodEnd: "2026-03-08" }, "03.02 – 03.08"],
    [{ periodStart: "2026-12-28", periodEnd: "2027-01-03" }, "12.28 – 01.03"],
    [{ periodStart: "2026-03-02", periodEnd: "" }, ""],
    [{ periodStart: "", periodEnd: "" }, ""],
  ])("writes the period %o as %s", (digest, text) => expect(periodText(digest)).toBe(text));
});

describe("the sealed digest's line follows the delivery settings", () => {
  it.each([
    [{ weeklyDigest: true, deliveryTime: "周日 20:00" as const }, "封好了。周日晚上送到，你可以到时候拆。"],
    [{ weeklyDigest: true, deliveryTime: "周一 08:00" as const }, "封好了。周一早上送到，你可以到时候拆。"],
    [{ weeklyDigest: false, deliveryTime: "周日 20:00" as const }, "已不再每周寄送 · 可在设置里恢复"],
  ])("%o → %s", (settings, text) => {
    expect(sealedText(settings)).toBe(text);
  });
});
