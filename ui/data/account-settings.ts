// The account's settings as this page holds them: filled by sync (and the
// settings screen's own reads), changed optimistically, put in force in the
// host as they change, and reported back when the page's wall clock differs
// from the one the service keeps.

import { useSyncExternalStore } from "react";
import { tellHostCaptureSwitches } from "./capture-settings";
import type { AccountSettings } from "./records";
import { saveSettings, storedToken } from "./service";
import { mergeFields, store } from "./store";

const listeners = new Set<() => void>();
let version = 0;

function changed(): void {
  version += 1;
  // The host acts on the capture switches at once, and again when a change is put back.
  tellHostCaptureSwitches(store.settings);
  for (const listener of listeners) listener();
}

export function subscribeSettings(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Redraws the caller whenever the settings change; returns them. */
export function useSettings(): AccountSettings {
  useSyncExternalStore(subscribeSettings, () => version);
  return store.settings;
}

/** The page's wall clock: local time minus UTC, in minutes. */
export function localUtcOffset(now = new Date()): number {
  return -now.getTimezoneOffset() || 0; // never -0 at UTC
}

let reporting: Promise<void> | null = null;

/** Tells the service this page's wall clock when it keeps another; once at a time, errors left to the next sync. */
function reportClock(): void {
  const offset = localUtcOffset();
  if (reporting || store.settings.utcOffset === offset || !storedToken()) return;
  reporting = saveSettings({ utcOffset: offset }).then(
    (answer) => {
      reporting = null;
      mergeFields(store.settings, answer);
      changed();
    },
    () => {
      reporting = null;
    },
  );
}

/** Merges the service's settings (a sync's collection or an answer) into the store. */
export function applySettings(incoming: unknown): void {
  if (!incoming || typeof incoming !== "object") return;
  mergeFields(store.settings, incoming);
  changed();
  reportClock();
}

/**
 * Changes one setting: shown at once and sent; a refused change goes back to
 * the value before and rejects with the service's error.
 */
export async function changeSetting<K extends keyof AccountSettings>(key: K, value: AccountSettings[K]): Promise<void> {
  const before = store.settings[key];
  store.settings[key] = value;
  changed();
  try {
    mergeFields(store.settings, await saveSettings({ [key]: value } as Partial<AccountSettings>));
    changed();
  } catch (error) {
    store.settings[key] = before;
    changed();
    throw error;
  }
}
