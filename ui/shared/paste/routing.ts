// Where a paste goes: the host's clipboard read for the paste key, the web view's paste event
// for every other paste, and the web view's own paste as the last resort.
import { readHostClipboard } from "./host-clipboard";
import { insertHtmlAtCaret, insertPlainText } from "./insert";
import { looksFormatted } from "./looks-formatted";
import { logPaste } from "./paste-log";
import { sanitizePastedHtml } from "./clean-html";

/** What the composer lends the pipeline. */
export interface PasteTarget {
  editor: HTMLElement;
  attach(files: File[]): void;
  recount(): void;
  /** Asks for a clean-up of the editing area on its next input event. */
  requestCleanup(): void;
}

const NATIVE_AFTER_MS = 300;

/** The paste key with the host bridge present (the web view's own paste already suppressed). */
export async function pasteFromHost(target: PasteTarget): Promise<void> {
  const clip = await readHostClipboard();
  if (!clip) {
    logPaste("native-clip-unavailable");
    return;
  }
  if (clip.html && looksFormatted(clip.html)) {
    insertHtmlAtCaret(target.editor, sanitizePastedHtml(clip.html));
    logPaste("native-clip-html", { htmlLen: clip.html.length });
  } else if (clip.text) {
    target.editor.focus();
    insertPlainText(clip.text);
    logPaste("native-clip-text", { textLen: clip.text.length });
  }
  target.recount();
}

function imageFiles(data: DataTransfer): File[] {
  const files = Array.from(data.files);
  if (files.length === 0) {
    for (const item of Array.from(data.items)) {
      const file = item.kind === "file" ? item.getAsFile() : null;
      if (file) files.push(file);
    }
  }
  return files.filter((f) => f.type.startsWith("image/"));
}

export function handlePasteEvent(event: ClipboardEvent, target: PasteTarget): void {
  const data = event.clipboardData;
  const images = data ? imageFiles(data) : [];
  if (images.length > 0) {
    event.preventDefault();
    target.attach(images);
    return;
  }
  const html = data?.getData("text/html") ?? "";
  if (html && looksFormatted(html)) {
    event.preventDefault();
    document.execCommand("insertHTML", false, sanitizePastedHtml(html));
    logPaste("sync-html", { htmlLen: html.length });
    target.recount();
    return;
  }
  target.requestCleanup();
  logPaste("native-start", { syncHtmlLen: html.length, plainLen: (data?.getData("text/plain") ?? "").length });
  const editor = target.editor;
  setTimeout(() => {
    if (editor.isConnected) logPaste("native-after", { htmlAfter: editor.innerHTML.slice(0, 400) });
  }, NATIVE_AFTER_MS);
}
