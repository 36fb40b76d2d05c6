// The global capture shortcut: its stored form, the combination text the page and the host
// exchange ("Ctrl+Cmd+Alt+Shift+Key"), and its display form.
import { Keys, LocalStore } from "../data/local-store";

export const DEFAULT_HOTKEY = "Cmd+Shift+Space";

export type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

const MODIFIER_KEYS = new Set(["Control", "Meta", "Alt", "Shift"]);

export function readHotkey(): string {
  return LocalStore.get(Keys.hotkey) || DEFAULT_HOTKEY;
}

/** A failed write is ignored: the previous combination stays in force. */
export function saveHotkey(combo: string): void {
  LocalStore.set(Keys.hotkey, combo);
}

/** The combination of a key press, or null when the key pressed is itself a modifier. */
export function comboText(event: KeyPress): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.metaKey) parts.push("Cmd");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  const key = event.key === " " ? "Space" : event.key.length === 1 ? event.key.toUpperCase() : event.key;
  parts.push(key);
  return parts.join("+");
}

export function matchesCombo(event: KeyPress, combo: string): boolean {
  return comboText(event) === combo;
}

/** "Cmd+Shift+Space" → "Cmd + Shift + Space". */
export function displayCombo(combo: string): string {
  return combo.replace(/\+/g, " + ");
}
