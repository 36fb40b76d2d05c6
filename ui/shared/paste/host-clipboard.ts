// The desktop host's own clipboard read, used for the paste key because the web view's
// paste event does not always carry the HTML flavour there.
import { hasHostBridge, invoke } from "../../data/host";
import { HostCommand } from "../../data/protocol";

export interface HostClipboard {
  html: string;
  text: string;
}

/** The clipboard's HTML and plain-text flavours, or null without a host or on any failure. */
export async function readHostClipboard(): Promise<HostClipboard | null> {
  if (!hasHostBridge()) return null;
  try {
    const result = await invoke<{ html?: unknown; text?: unknown } | null>(HostCommand.readClipboardHtml);
    if (!result || typeof result !== "object") return null;
    return {
      html: typeof result.html === "string" ? result.html : "",
      text: typeof result.text === "string" ? result.text : "",
    };
  } catch {
    return null;
  }
}
