// The capture window's hand-over of a capture to the main window. The capture
// page stores each capture under its own key before it emits "qlet:captured";
// the main page removes the key once the capture is safely queued, and picks
// up any key left behind (say, the main page was not listening yet).

import { Keys, LocalStore } from "./local-store";

export interface Handover {
  clientId: string;
  text: string;
  mediaIds: string[];
  createdAt: string;
  /** The account signed in when the capture was made; absent in older hand-overs. */
  email?: string;
}

export function handoverKey(clientId: string): string {
  return Keys.handoverPrefix + clientId;
}

/** Stores the capture until the main window has queued it; false when storage refused it. */
export function writeHandover(entry: Handover): boolean {
  return LocalStore.setJson(handoverKey(entry.clientId), entry);
}

export function removeHandover(clientId: string): void {
  LocalStore.remove(handoverKey(clientId));
}

function validHandover(value: unknown, clientId: string): Handover | null {
  const v = value as Partial<Handover> | undefined;
  if (!v || typeof v !== "object" || v.clientId !== clientId || typeof v.text !== "string") return null;
  return {
    clientId,
    text: v.text,
    mediaIds: Array.isArray(v.mediaIds) ? v.mediaIds.map(String) : [],
    createdAt: typeof v.createdAt === "string" ? v.createdAt : new Date().toISOString(),
    ...(typeof v.email === "string" ? { email: v.email } : {}),
  };
}

/** Every stored hand-over, oldest first. */
export function readHandovers(): Handover[] {
  const found: Handover[] = [];
  for (const key of LocalStore.keys(Keys.handoverPrefix)) {
    const entry = validHandover(LocalStore.getJson(key), key.slice(Keys.handoverPrefix.length));
    if (entry) found.push(entry);
  }
  return found.sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0));
}
