// The account's switches the desktop host acts on: what copying does, and the
// programs in front of which nothing is captured. The last known ones are kept
// so the host has them at start, before (or without) the service's answer.

import { emit, hasHostBridge } from "./host";
import { Keys, LocalStore } from "./local-store";
import { fetchSettings, storedToken, type AccountSettings } from "./service";
import { HostEvent } from "./protocol";

export type CaptureSwitches = Pick<AccountSettings, "clipboard" | "blocklist">;

/** Password managers and money programs that run on Linux, by the program name of their windows. */
export const BLOCKLIST_PRESETS = [
  "KeePassXC",
  "KeePass2",
  "Bitwarden",
  "1Password",
  "Enpass",
  "QtPass",
  "Seahorse",
  "KWalletManager",
  "GnuCash",
  "KMyMoney",
  "HomeBank",
  "Electrum",
];

export const DEFAULT_CAPTURE_SWITCHES: CaptureSwitches = { clipboard: "confirm", blocklist: BLOCKLIST_PRESETS };

function captureSwitches(value: unknown): CaptureSwitches | null {
  const v = value as Partial<CaptureSwitches> | null;
  if (!v || typeof v !== "object") return null;
  if (v.clipboard !== "confirm" && v.clipboard !== "all" && v.clipboard !== "off") return null;
  if (!Array.isArray(v.blocklist) || !v.blocklist.every((name) => typeof name === "string")) return null;
  return { clipboard: v.clipboard, blocklist: v.blocklist };
}

export function lastCaptureSwitches(): CaptureSwitches {
  return captureSwitches(LocalStore.getJson(Keys.captureSettings)) ?? DEFAULT_CAPTURE_SWITCHES;
}

/** Keeps the switches as last known and puts them in force in the host at once. */
export function tellHostCaptureSwitches(settings: CaptureSwitches): void {
  const switches = captureSwitches(settings);
  if (!switches) return;
  LocalStore.setJson(Keys.captureSettings, switches);
  if (hasHostBridge()) void emit(HostEvent.captureSettings, switches);
}

/** The main page at start: the last known switches, then the account's own. */
export async function loadCaptureSwitches(): Promise<void> {
  tellHostCaptureSwitches(lastCaptureSwitches());
  if (!storedToken()) return;
  try {
    const settings = await fetchSettings();
    tellHostCaptureSwitches({ ...DEFAULT_CAPTURE_SWITCHES, ...settings });
  } catch {
    // Offline or signed out: the last known switches stay in force.
  }
}
