// Just enough of a browser page for the data layer to run in node: local
// storage, a window that carries events, document visibility, reload.

class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  get length() {
    return this.items.size;
  }
  clear() {
    this.items.clear();
  }
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  key(index: number) {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
  setItem(key: string, value: string) {
    this.items.set(key, String(value));
  }
}

export interface PageShim {
  localStorage: Storage;
  reloads: number;
}

/** Installs the page globals once per test file; returns the shared state. */
export function installPageShim(): PageShim {
  const state: PageShim = { localStorage: new MemoryStorage(), reloads: 0 };
  const win = new EventTarget();
  const doc = Object.assign(new EventTarget(), {
    visibilityState: "visible",
    getElementById: () => null,
    createElement: () => {
      throw new Error("no DOM in the node page shim");
    },
  });
  Object.assign(globalThis, {
    window: win,
    document: doc,
    localStorage: state.localStorage,
    location: { search: "", reload: () => state.reloads++ },
  });
  return state;
}
