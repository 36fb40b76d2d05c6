// A diagnostic log of the last five pastes, for looking into a paste that came out wrong.
import { Keys, LocalStore } from "../../data/local-store";

export type PastePath =
  | "native-clip-unavailable"
  | "native-clip-html"
  | "native-clip-text"
  | "sync-html"
  | "native-start"
  | "native-after";

const KEPT = 5;

/** Never fails: an unreadable log stops the logging, never the paste. */
export function logPaste(path: PastePath, fields: Record<string, string | number> = {}): void {
  try {
    const raw = LocalStore.get(Keys.pasteDebug);
    const list: unknown = raw === null ? [] : JSON.parse(raw);
    if (!Array.isArray(list)) return;
    list.push({ at: new Date().toISOString(), path, ...fields });
    LocalStore.setJson(Keys.pasteDebug, list.slice(-KEPT));
  } catch {
    // the log is best effort
  }
}
