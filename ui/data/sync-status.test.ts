import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { publish, setAskSource, setUnsavedSource, subscribe, useSyncStatus } from "./sync-status";
import { refill, store } from "./store";
import type { Fragment } from "./records";

afterEach(() => {
  setAskSource(() => null);
  setUnsavedSource(() => 0);
  store.clear();
});

describe("SyncStatus", () => {
  it("counts the same listener once and unsubscribes it", () => {
    const listener = vi.fn();
    const off1 = subscribe(listener);
    subscribe(listener);
    publish({ kind: "ok" });
    expect(listener).toHaveBeenCalledTimes(1);
    off1();
    publish({ kind: "ok" });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  const ask = { fragmentId: "f1", at: "2026-05-01", what: "交报告" };
  const explicit = { fragmentId: "f2", what: "别的" };
  it.each([
    ["an ok without ask gets the current ask", { kind: "ok" as const }, { kind: "ok", ask }],
    ["an explicit ask is kept", { kind: "ok" as const, ask: explicit }, { kind: "ok", ask: explicit }],
    ["an explicit null ask is kept", { kind: "ok" as const, ask: null }, { kind: "ok", ask: null }],
    ["other kinds carry no ask", { kind: "sync-fail" as const, pending: 2 }, { kind: "sync-fail", pending: 2 }],
  ])("%s", (_name, status, expected) => {
    setAskSource(() => ask);
    const listener = vi.fn();
    const off = subscribe(listener);
    publish(status);
    off();
    expect(listener.mock.calls[0][0]).toEqual(expected);
  });

  it("gives each listener a fresh copy of the fragment list", () => {
    refill(store.fragments, [{ id: "a" } as Fragment]);
    const seen: Fragment[][] = [];
    const offA = subscribe((_s, list) => seen.push(list));
    const offB = subscribe((_s, list) => seen.push(list));
    publish({ kind: "ok" });
    offA();
    offB();
    expect(seen[0]).not.toBe(store.fragments);
    expect(seen[0]).not.toBe(seen[1]);
    expect(seen[0].map((f) => f.id)).toEqual(["a"]);
  });

  it("adds the count of captures held only in memory", () => {
    setUnsavedSource(() => 2);
    const listener = vi.fn();
    const off = subscribe(listener);
    publish({ kind: "no-auth", pending: 3 });
    off();
    expect(listener.mock.calls[0][0]).toEqual({ kind: "no-auth", pending: 3, unsaved: 2 });
  });
});

describe("useSyncStatus", () => {
  it("redraws with each broadcast and keeps the same snapshot in between", () => {
    const { result, rerender } = renderHook(() => useSyncStatus());
    const first = result.current;
    rerender();
    expect(result.current).toBe(first);
    refill(store.fragments, [{ id: "n" } as Fragment]);
    act(() => publish({ kind: "sync-fail", pending: 1 }));
    expect(result.current.status).toEqual({ kind: "sync-fail", pending: 1 });
    expect(result.current.fragments.map((f) => f.id)).toEqual(["n"]);
    expect(result.current.fragments).not.toBe(store.fragments);
  });
});
