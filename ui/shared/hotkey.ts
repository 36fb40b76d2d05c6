// The global capture shortcut: its stored form, the combination text the page and the host
// exchange ("Ctrl+Cmd+Alt+Shift+Key"), and its display form.
import { Keys, LocalStore } from "../data/local-store";

export const DEFAULT_HOTKEY = "Cmd+Shift+Space";

export type KeyPress = Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">;

// The Command key of macOS; elsewhere the Super (logo) key, which WebKitGTK reports as a key of
// its own ("Super", code "OSLeft") and leaves out of the events' modifier flags, and Firefox as
// "OS". Whether it is held is tracked from its own key events.
const SUPER_KEYS = new Set(["Meta", "OS", "Super"]);
const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", ...SUPER_KEYS]);

let superHeld = false;
let tracking = false;

function trackSuperKey(): void {
  if (tracking || typeof window === "undefined") return;
  tracking = true;
  const follow = (event: KeyboardEvent) => {
    if (SUPER_KEYS.has(event.key)) superHeld = event.type === "keydown";
  };
  window.addEventListener("keydown", follow, true);
  window.addEventListener("keyup", follow, true);
  window.addEventListener("blur", () => {
    superHeld = false;
  });
}

export function readHotkey(): string {
  return LocalStore.get(Keys.hotkey) || DEFAULT_HOTKEY;
}

/** A failed write is ignored: the previous combination stays in force. */
export function saveHotkey(combo: string): void {
  LocalStore.set(Keys.hotkey, combo);
}

/** The combination of a key press, or null when the key pressed is itself a modifier. */
export function comboText(event: KeyPress): string | null {
  trackSuperKey();
  if (SUPER_KEYS.has(event.key)) superHeld = true;
  if (MODIFIER_KEYS.has(event.key)) return null;
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.metaKey || superHeld) parts.push("Cmd");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  const key = event.key === " " ? "Space" : event.key.length === 1 ? event.key.toUpperCase() : event.key;
  parts.push(key);
  return parts.join("+");
}

export function matchesCombo(event: KeyPress, combo: string): boolean {
  return comboText(event) === combo;
}

/** Whether the page runs on a Linux desktop, where the stored "Cmd" is the Super key. */
export function onLinuxDesktop(): boolean {
  const agent = typeof navigator === "undefined" ? "" : navigator.userAgent;
  return /Linux|X11/.test(agent) && !/Android/.test(agent);
}

/**
 * What the user reads: "Cmd+Shift+Space" → "Cmd + Shift + Space", or "Super + Shift + Space"
 * on Linux, where that key is the Super key. The stored text keeps "Cmd".
 */
export function displayCombo(combo: string, linux = onLinuxDesktop()): string {
  const parts = combo === "+" ? ["+"] : combo.split(/\+(?=.)/);
  return parts.map((part) => (linux && /^(cmd|command)$/i.test(part) ? "Super" : part)).join(" + ");
}
