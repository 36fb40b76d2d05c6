// The outbox against Chromium's real local storage quota.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Keys, LocalStore } from "./local-store";
import { badgeState, createCapture, persistPending, readOutbox, resetOutboxMemory, unsavedCount } from "./outbox";
import { snapshotKey } from "./snapshot";
import { store } from "./store";

/** Fills storage under `key` with the longest value that still fits; returns its length. */
function fillUp(key: string): number {
  let lo = 0;
  let hi = 6 * 1024 * 1024;
  while (lo < hi) {
    const mid = Math.ceil((lo + hi) / 2);
    try {
      localStorage.setItem(key, "x".repeat(mid));
      lo = mid;
    } catch {
      hi = mid - 1;
    }
  }
  localStorage.setItem(key, "x".repeat(lo));
  return lo;
}

beforeEach(() => {
  localStorage.clear();
  store.clear();
  resetOutboxMemory();
});
afterEach(() => localStorage.clear());

describe("a full local store, for real", () => {
  it("gives up the snapshot cache to store a new capture", () => {
    fillUp(snapshotKey());
    const clientId = createCapture("存得下吗")!;
    expect(localStorage.getItem(snapshotKey())).toBeNull();
    expect((LocalStore.getJson(Keys.outbox) as { clientId: string }[]).map((e) => e.clientId)).toEqual([clientId]);
    expect(badgeState("local-" + clientId)).toBe("waiting");
  });

  it("keeps a capture it cannot store in memory and stores it once there is room", () => {
    fillUp("other.app.data");
    const clientId = createCapture("没地方放")!;
    expect(localStorage.getItem(Keys.outbox)).toBeNull();
    expect(unsavedCount()).toBe(1);
    expect(readOutbox().map((e) => e.content)).toEqual(["没地方放"]);
    expect(badgeState("local-" + clientId)).toBe("unsaved");
    expect(store.fragments[0].id).toBe("local-" + clientId);

    expect(persistPending()).toBe(false);
    localStorage.removeItem("other.app.data");
    expect(persistPending()).toBe(true);
    expect(unsavedCount()).toBe(0);
    expect((LocalStore.getJson(Keys.outbox) as { content: string }[]).map((e) => e.content)).toEqual(["没地方放"]);
  });
});
