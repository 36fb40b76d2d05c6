// The page's persistent key-value store (the origin's local storage), shared
// by both windows. Storage can be missing, disabled or full; no caller ever
// sees an exception from here.

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const LocalStore = {
  get(key: string): string | null {
    try {
      return storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  },

  /** Returns whether the value was stored (false when the store is full or refuses). */
  set(key: string, value: string): boolean {
    const s = storage();
    if (!s) return false;
    try {
      s.setItem(key, value);
      return true;
    } catch {
      return false;
    }
  },

  remove(key: string): void {
    try {
      storage()?.removeItem(key);
    } catch {
      // nothing to do: the key stays, as it would on a read-only store
    }
  },

  /** Parsed JSON under the key, or undefined when absent or not JSON. */
  getJson(key: string): unknown {
    const text = LocalStore.get(key);
    if (text === null) return undefined;
    try {
      return JSON.parse(text);
    } catch {
      return undefined;
    }
  },

  /** The value as JSON text, or undefined when it cannot be written as JSON. */
  jsonText(value: unknown): string | undefined {
    try {
      return JSON.stringify(value);
    } catch {
      return undefined;
    }
  },

  setJson(key: string, value: unknown): boolean {
    const text = LocalStore.jsonText(value);
    return text !== undefined && LocalStore.set(key, text);
  },

  /** Every stored key that starts with the prefix. */
  keys(prefix: string): string[] {
    const s = storage();
    if (!s) return [];
    try {
      const found: string[] = [];
      for (let i = 0; i < s.length; i++) {
        const key = s.key(i);
        if (key !== null && key.startsWith(prefix)) found.push(key);
      }
      return found;
    } catch {
      return [];
    }
  },
};

/** The keys the page keeps; every one begins "qlet.". */
export const Keys = {
  token: "qlet.token",
  email: "qlet.email",
  device: "qlet.device",
  cachePrefix: "qlet.cache.v1:",
  syncState: "qlet.syncState",
  outbox: "qlet.outbox",
  memoAsks: "qlet.memoAsks",
  insights: "qlet.insights",
  hotkey: "qlet.hotkey",
  pasteDebug: "qlet.pasteDebug",
  handoverPrefix: "qlet.handover.",
  /** The capture card's unsent text, as the editing area's markup. */
  captureDraft: "qlet.captureDraft",
  /** The account's capture switches as last known, for the host before the service answers. */
  captureSettings: "qlet.captureSettings",
} as const;
