// Saving a text file the page made. In a browser it is the ordinary download;
// in the desktop host the host takes the download, saves it in the user's
// download folder under a name of its own (unique there) and reports that name.

import { hasHostBridge, listen } from "./host";
import { HostEvent } from "./protocol";
// The host answers at once; without an answer the download never started.
const HOST_ANSWER_MS = 20000;
const RELEASE_MS = 3000;

interface SavedAnswer {
  name?: string;
  error?: string;
}

function clickDownload(filename: string, content: string, type: string): void {
  const url = URL.createObjectURL(new Blob([content], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = filename;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), RELEASE_MS);
}

/** Saves the text as a file; resolves to the name it was saved under. */
export async function saveTextFile(filename: string, content: string, type: string): Promise<string> {
  if (!hasHostBridge()) {
    clickDownload(filename, content, type);
    return filename;
  }
  let settle: (answer: SavedAnswer) => void = () => {};
  const answered = new Promise<SavedAnswer>((resolve) => (settle = resolve));
  const unlisten = await listen<SavedAnswer>(HostEvent.downloadSaved, (event) => settle(event.payload ?? {}));
  const timer = setTimeout(() => settle({ error: "下载没有开始，请再试一次" }), HOST_ANSWER_MS);
  try {
    clickDownload(filename, content, type);
    const answer = await answered;
    if (answer.error || !answer.name) throw new Error(answer.error || "保存失败");
    return answer.name;
  } finally {
    clearTimeout(timer);
    unlisten();
  }
}

/** Puts text on the clipboard: the platform clipboard, else a hidden field and the copy command. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const field = document.createElement("textarea");
    field.value = text;
    field.setAttribute("readonly", "");
    field.style.position = "fixed";
    field.style.opacity = "0";
    document.body.appendChild(field);
    field.select();
    try {
      return document.execCommand("copy");
    } catch {
      return false;
    } finally {
      field.remove();
    }
  }
}
