// The capture card's unsent text. With the host it is kept in the host's data folder: the web
// view writes the page's own storage a moment late, so after a kill right behind a send that
// storage could still hold the sent text, while the host clears its copy in the same step as it
// journals the capture. Without the host the page's storage keeps it.
import { hasHostBridge, invoke } from "./host";
import { Keys, LocalStore } from "./local-store";
import { HostCommand } from "./protocol";

/** The kept text as the editing area's markup; "" for none. */
export async function readCaptureDraft(): Promise<string> {
  const local = LocalStore.get(Keys.captureDraft) ?? "";
  if (!hasHostBridge()) return local;
  try {
    const kept = await invoke<unknown>(HostCommand.readCaptureDraft);
    if (typeof kept === "string" && kept) return kept;
    // A draft from before the host kept it moves over once.
    if (local) saveCaptureDraft(local);
    return local;
  } catch (error) {
    console.error("[capture] draft read:", error);
    return local;
  } finally {
    LocalStore.remove(Keys.captureDraft);
  }
}

/** Keeps `html` as the unsent text; "" forgets it. */
export function saveCaptureDraft(html: string): void {
  if (!hasHostBridge()) {
    if (html) LocalStore.set(Keys.captureDraft, html);
    else LocalStore.remove(Keys.captureDraft);
    return;
  }
  invoke(HostCommand.saveCaptureDraft, { html }).catch((error: unknown) => console.error("[capture] draft save:", error));
}
