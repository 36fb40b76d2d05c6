// Gives jsdom's local storage a small quota, counted in UTF-16 units of keys
// and values, so "the store is full" can happen in a test.
import { vi } from "vitest";

export function limitStorage(quota: number) {
  const setItem = Storage.prototype.setItem;
  const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (this: Storage, key, value) {
    let used = 0;
    for (let i = 0; i < this.length; i++) {
      const k = this.key(i)!;
      if (k !== key) used += k.length + (this.getItem(k) ?? "").length;
    }
    if (used + key.length + String(value).length > quota) {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    }
    setItem.call(this, key, value);
  });
  return { restore: () => spy.mockRestore() };
}
