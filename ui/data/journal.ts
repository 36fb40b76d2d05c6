// The host's capture journal as the pages use it: the capture page has each capture written
// to disk before it confirms it; the main page takes what the journal still holds at start
// and tells the host to forget a capture once the service has it or the user deleted it.
// Without the host bridge (a plain browser) there is no journal.

import { hasHostBridge, invoke } from "./host";
import { HostCommand } from "./protocol";

export interface JournaledCapture {
  clientId: string;
  text: string;
  mediaIds: string[];
  createdAt: string;
  /** The account signed in when the capture was made ("" for none). */
  email: string;
}

/** Writes the capture to the host's journal; resolves once it is on disk, rejects with why not. */
export async function journalCapture(capture: JournaledCapture): Promise<void> {
  await invoke(HostCommand.journalCapture, { ...capture });
}

function valid(value: unknown): JournaledCapture | null {
  const v = value as Partial<JournaledCapture> | null;
  if (!v || typeof v !== "object" || typeof v.clientId !== "string" || !v.clientId || typeof v.text !== "string") return null;
  return {
    clientId: v.clientId,
    text: v.text,
    mediaIds: Array.isArray(v.mediaIds) ? v.mediaIds.map(String) : [],
    createdAt: typeof v.createdAt === "string" ? v.createdAt : new Date().toISOString(),
    email: typeof v.email === "string" ? v.email : "",
  };
}

/** What the journal still holds, oldest first; empty without the host or when it cannot be read. */
export async function readJournal(): Promise<JournaledCapture[]> {
  if (!hasHostBridge()) return [];
  try {
    const list = await invoke<unknown>(HostCommand.readCaptureJournal);
    return Array.isArray(list) ? list.map(valid).filter((c): c is JournaledCapture => c !== null) : [];
  } catch (error) {
    console.error("[journal] read:", error);
    return [];
  }
}

/** The service has these captures, or the user deleted them: the journal may forget them. */
export function forgetJournaled(clientIds: string[]): void {
  if (!hasHostBridge() || clientIds.length === 0) return;
  invoke(HostCommand.journalDrop, { clientIds }).catch((error: unknown) => console.error("[journal] drop:", error));
}
