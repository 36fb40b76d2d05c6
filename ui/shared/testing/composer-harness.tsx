// Shared set-up for the composer's browser tests: a rendered composer, the hints it gives,
// and a fake media service at the network boundary.
import { cleanup, render } from "@testing-library/react";
import { afterEach, vi } from "vitest";
import { Composer, type ComposerProps, type SendPayload } from "../composer/Composer";

export interface Upload {
  type: string;
  size: number;
  authorization: string | null;
  finish(result: { id: string } | { status: number; error: string }): void;
}

/** Answers POST /api/media; uploads stay open until finished unless `autoAnswer` is set. */
export function fakeMediaService(autoAnswer = true) {
  const uploads: Upload[] = [];
  let next = 0;
  const fetchFake = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input);
    if (!url.endsWith("/api/media") || init?.method !== "POST") return new Response("{}", { status: 404 });
    const body = init.body as Blob;
    return new Promise<Response>((resolve) => {
      const upload: Upload = {
        type: new Headers(init.headers).get("content-type") ?? "",
        size: body.size,
        authorization: new Headers(init.headers).get("authorization"),
        finish: (result) =>
          resolve(
            "id" in result
              ? new Response(JSON.stringify(result), { status: 201 })
              : new Response(JSON.stringify({ error: result.error }), { status: result.status }),
          ),
      };
      uploads.push(upload);
      if (autoAnswer) upload.finish({ id: `m${++next}` });
    });
  });
  vi.stubGlobal("fetch", fetchFake);
  return { uploads, fetch: fetchFake };
}

export function renderComposer(props: Partial<ComposerProps> = {}) {
  const sent: SendPayload[] = [];
  const hints: string[] = [];
  const onHint = (e: Event) => hints.push((e as CustomEvent).detail);
  window.addEventListener("qlet:hint", onHint);
  const view = render(<Composer placeholder="写点什么" onSend={(p) => sent.push(p)} {...props} />);
  const editor = view.getByRole("textbox") as HTMLDivElement;
  const sendButton = view.getByText("记下") as HTMLButtonElement;
  const tiles = () => Array.from(view.container.querySelectorAll<HTMLElement>("[data-status]"));
  const statuses = () => tiles().map((t) => t.dataset.status);
  afterEach(() => window.removeEventListener("qlet:hint", onHint));
  return { ...view, editor, sendButton, sent, hints, tiles, statuses };
}

export async function pngFile(name: string, side = 4): Promise<File> {
  const canvas = document.createElement("canvas");
  canvas.width = side;
  canvas.height = side;
  canvas.getContext("2d")!.fillRect(0, 0, side, side);
  const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
  return new File([blob], name, { type: "image/png" });
}

export function dropFiles(target: Element, files: File[]): void {
  const data = new DataTransfer();
  for (const file of files) data.items.add(file);
  target.dispatchEvent(new DragEvent("dragover", { dataTransfer: data, bubbles: true, cancelable: true }));
  target.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
}

export function pasteData(target: Element, flavours: Record<string, string>, files: File[] = []): ClipboardEvent {
  const data = new DataTransfer();
  for (const [type, value] of Object.entries(flavours)) data.setData(type, value);
  for (const file of files) data.items.add(file);
  const event = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

/** Puts the caret at the end of the editing area. */
export function caretToEnd(editor: HTMLElement): void {
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(editor);
  range.collapse(false);
  const sel = window.getSelection()!;
  sel.removeAllRanges();
  sel.addRange(range);
}

export function resetComposerTests(): void {
  cleanup();
  vi.unstubAllGlobals();
  localStorage.clear();
}
