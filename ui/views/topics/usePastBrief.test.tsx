import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeService, settle, signIn } from "../../data/testing/fake-service";
import { BRIEF_RETRY_MS, usePastBrief } from "./usePastBrief";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const flush = () => act(async () => settle(20));

describe("a past week's brief", () => {
  it("asks again every 10 s while pending, for as long as the same topic and week stay shown", async () => {
    vi.useFakeTimers();
    signIn();
    let pending = true;
    const svc = fakeService().on("GET /api/topics/t1/brief", () => ({ body: { brief: null, pending } }));
    const hook = renderHook(({ topic, week }) => usePastBrief(topic, week, "2026-W10"), { initialProps: { topic: "t1", week: "2026-W08" } });
    await flush();
    expect(svc.to("GET /api/topics/t1/brief")).toHaveLength(1);
    expect(hook.result.current[0]).toEqual({ week: "2026-W08", brief: null, pending: true });

    await act(async () => vi.advanceTimersByTime(BRIEF_RETRY_MS - 1));
    expect(svc.to("GET /api/topics/t1/brief")).toHaveLength(1);
    pending = false;
    await act(async () => vi.advanceTimersByTime(1));
    await flush();
    expect(svc.to("GET /api/topics/t1/brief")).toHaveLength(2);
    expect(hook.result.current[0]?.pending).toBe(false);
    // Answered: no more asking.
    await act(async () => vi.advanceTimersByTime(3 * BRIEF_RETRY_MS));
    expect(svc.to("GET /api/topics/t1/brief")).toHaveLength(2);
  });

  it("stops asking once another week is shown, and asks nothing for the current week", async () => {
    vi.useFakeTimers();
    signIn();
    const svc = fakeService().on("GET /api/topics/t1/brief", { body: { brief: null, pending: true } });
    const hook = renderHook(({ week }) => usePastBrief("t1", week, "2026-W10"), { initialProps: { week: "2026-W08" } });
    await flush();
    hook.rerender({ week: "2026-W10" });
    await act(async () => vi.advanceTimersByTime(5 * BRIEF_RETRY_MS));
    expect(svc.to("GET /api/topics/t1/brief").map((r) => r.path)).toEqual(["/api/topics/t1/brief?week=2026-W08"]);
  });

  it("keeps saying it is on its way when the request fails", async () => {
    signIn();
    fakeService().on("GET /api/topics/t1/brief", { status: 500, body: { error: "坏了" } });
    const hook = renderHook(() => usePastBrief("t1", "2026-W08", "2026-W10"));
    await flush();
    expect(hook.result.current[0]).toBeNull();
  });
});
