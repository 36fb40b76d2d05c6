import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createCapture, flushOutbox, resetOutboxMemory } from "../data/outbox";
import { store } from "../data/store";
import { fakeService, signIn, type FakeService } from "../data/testing/fake-service";
import { CompactCard } from "./CompactCard";
import { StreamCard } from "./StreamCard";

let svc: FakeService;
beforeEach(() => {
  store.clear();
  resetOutboxMemory();
  svc = fakeService();
  signIn();
});
afterEach(() => {
  cleanup();
  store.clear();
});

const cards = [
  ["stream card", StreamCard],
  ["compact card", CompactCard],
] as const;

describe("a queued capture's badge follows the outbox without a redraw of its card", () => {
  it.each(cards)("%s: a 422 refusal shows at once", async (_name, Card) => {
    svc.on("POST /api/fragments", { status: 503, body: { error: "忙" } });
    createCapture("一条");
    await act(() => flushOutbox());
    const placeholder = store.fragments[0];
    const view = render(<Card fragment={placeholder} onOpen={() => {}} />);
    const badge = () => view.getByTestId("state-badge").textContent;
    expect(badge()).toBe("还没送到服务器");

    svc.on("POST /api/fragments", { status: 422, body: { error: "内容不合规" } });
    await act(() => flushOutbox());
    // The same fragment object, so the memoised card itself did not redraw.
    expect(store.fragments[0]).toBe(placeholder);
    expect(badge()).toBe("服务器没收下 · 原文在本机");
  });
});
