import { afterEach, describe, expect, it, vi } from "vitest";
import { LocalStore } from "./local-store";

afterEach(() => vi.restoreAllMocks());

describe("LocalStore never throws", () => {
  it("reports a refused write as false and keeps the old value", () => {
    LocalStore.set("qlet.a", "1");
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(LocalStore.set("qlet.a", "2")).toBe(false);
    expect(LocalStore.setJson("qlet.a", { x: 1 })).toBe(false);
    expect(LocalStore.get("qlet.a")).toBe("1");
  });

  it("reads a failing store as absent", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(LocalStore.get("qlet.a")).toBeNull();
    expect(LocalStore.getJson("qlet.a")).toBeUndefined();
  });

  it("survives a missing storage object", () => {
    vi.spyOn(globalThis, "localStorage", "get").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    expect(LocalStore.set("qlet.a", "1")).toBe(false);
    expect(LocalStore.get("qlet.a")).toBeNull();
    expect(LocalStore.keys("qlet.")).toEqual([]);
    expect(() => LocalStore.remove("qlet.a")).not.toThrow();
  });

  it("parses JSON, lists keys by prefix", () => {
    LocalStore.set("qlet.handover.c1", "{");
    LocalStore.setJson("qlet.handover.c2", { a: 1 });
    LocalStore.set("other", "x");
    expect(LocalStore.getJson("qlet.handover.c1")).toBeUndefined();
    expect(LocalStore.getJson("qlet.handover.c2")).toEqual({ a: 1 });
    expect(LocalStore.keys("qlet.handover.").sort()).toEqual(["qlet.handover.c1", "qlet.handover.c2"]);
  });

  it("refuses a value that cannot become JSON", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(LocalStore.setJson("qlet.a", cyclic)).toBe(false);
  });
});
