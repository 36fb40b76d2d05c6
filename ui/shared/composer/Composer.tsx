// The one text entry in which a fragment is written: rich text, a small toolbar, images that
// upload as soon as they are attached, and a send that hands the stored text to the owner.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent, type PointerEvent } from "react";
import { hasHostBridge } from "../../data/host";
import { cleanEditorInPlace, sanitizePastedHtml } from "../paste/clean-html";
import { htmlToFragmentText } from "../paste/fragment-text";
import { handlePasteEvent, pasteFromHost, type PasteTarget } from "../paste/routing";
import { applyBlockShortcut } from "./block-shortcuts";
import { hint } from "./hint";
import { usePendingImages } from "./pending-images";
import { Thumbnails } from "./Thumbnails";
import "./composer.css";

export interface SendPayload {
  text: string;
  mediaIds: string[];
}

export interface ComposerProps {
  onSend(payload: SendPayload): void;
  placeholder?: string;
  compact?: boolean;
  autoFocus?: boolean;
  minRows?: number;
  /** Takes the height its parent leaves it: the text scrolls inside, the toolbar stays in view. */
  fill?: boolean;
  /**
   * The unsent text kept from before (shown when the composer first draws) and where every change
   * goes until it is sent or cleared, so a reload or a restart brings it back.
   */
  draft?: DraftKeeping;
}

export interface DraftKeeping {
  /** Markup kept from before; "" for none. */
  initial: string;
  /** Called with the markup after every change; "" once nothing is left unsent. */
  save(html: string): void;
}

const PICKER_TYPES = "image/jpeg,image/png,image/webp,image/heic";

type FormatCommand = { command: "bold" | "italic" | "insertUnorderedList" } | { command: "formatBlock"; value: "h3" };

const FORMAT_BUTTONS: { label: string; title: string; format: FormatCommand }[] = [
  { label: "B", title: "加粗", format: { command: "bold" } },
  { label: "I", title: "斜体", format: { command: "italic" } },
  { label: "H1", title: "标题", format: { command: "formatBlock", value: "h3" } },
  { label: "•≡", title: "列表", format: { command: "insertUnorderedList" } },
];

function hasFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer.types).includes("Files");
}

export function Composer({ onSend, placeholder, compact = false, autoFocus = false, minRows = 3, fill = false, draft }: ComposerProps) {
  const editorRef = useRef<HTMLDivElement>(null);
  const pickerRef = useRef<HTMLInputElement>(null);
  const cleanupPending = useRef(false);
  const [count, setCount] = useState(0);
  const [hasText, setHasText] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  const { images, current, attach, retry, remove, clear } = usePendingImages();
  const saveDraft = draft?.save;
  // Restored once, on the first draw: later draws must not put old text back.
  const initialDraft = useRef(draft?.initial ?? "");

  const recount = useCallback(() => {
    const editor = editorRef.current;
    if (!editor) return;
    const text = editor.textContent ?? "";
    const blank = text.trim() === "";
    // The editor leaves a lone line break behind when everything is deleted; without this
    // the placeholder would not come back.
    if (blank && (editor.innerHTML === "<br>" || editor.innerHTML === "<div><br></div>")) editor.innerHTML = "";
    setCount(text.length);
    setHasText(!blank);
    saveDraft?.(blank ? "" : editor.innerHTML);
  }, [saveDraft]);

  // Before the first paint, so the editing area never shows empty first.
  useLayoutEffect(() => {
    const editor = editorRef.current;
    const kept = initialDraft.current;
    if (!editor || !kept) return;
    initialDraft.current = "";
    // Stored markup is cleaned like a paste before it goes back into the page; typing goes on
    // after it, where a focus keeps a caret it finds inside the editing area.
    editor.innerHTML = sanitizePastedHtml(kept);
    const range = document.createRange();
    range.selectNodeContents(editor);
    range.collapse(false);
    document.getSelection()?.removeAllRanges();
    document.getSelection()?.addRange(range);
    recount();
  }, [recount]);

  const pasteTarget = useMemo<PasteTarget>(
    () => ({
      get editor() {
        return editorRef.current!;
      },
      attach: (files) => void attach(files),
      recount,
      requestCleanup: () => {
        cleanupPending.current = true;
      },
    }),
    [attach, recount],
  );

  useEffect(() => {
    if (autoFocus) editorRef.current?.focus();
  }, [autoFocus]);

  const send = useCallback(() => {
    const editor = editorRef.current;
    if (!editor) return;
    const list = current.current;
    if (list.some((img) => img.status === "uploading")) return hint("图还在传，稍等一下");
    if (list.some((img) => img.status === "fail")) return hint("有图没传上去：点缩略图上的 ↻ 重试，或删掉再记");
    const text = htmlToFragmentText(editor.innerHTML);
    const mediaIds = list.map((img) => img.mediaId!);
    if (!text && mediaIds.length === 0) return;
    onSend({ text, mediaIds });
    editor.innerHTML = "";
    clear();
    recount();
  }, [clear, current, onSend, recount]);

  const applyFormat = (format: FormatCommand) => {
    editorRef.current?.focus();
    document.execCommand(format.command, false, "value" in format ? format.value : undefined);
    recount();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    const mod = event.metaKey || event.ctrlKey;
    if (mod && event.key === "Enter") {
      event.preventDefault();
      send();
    } else if (mod && (event.key === "v" || event.key === "V") && hasHostBridge()) {
      event.preventDefault();
      void pasteFromHost(pasteTarget);
    } else if (event.key === " " && !mod && applyBlockShortcut(event.currentTarget)) {
      event.preventDefault();
      recount();
    }
  };

  const onInput = () => {
    if (cleanupPending.current && editorRef.current) {
      cleanupPending.current = false;
      cleanEditorInPlace(editorRef.current);
    }
    recount();
  };

  const onDrop = (event: DragEvent) => {
    // Text dragged within the editing area moves as the editor moves it.
    if (!hasFiles(event)) return;
    event.preventDefault();
    setDragOver(false);
    const files = Array.from(event.dataTransfer.files).filter((f) => f.type.startsWith("image/"));
    if (files.length > 0) void attach(files);
  };

  const sendAllowed = (hasText || images.some((img) => img.status === "ok")) && images.every((img) => img.status === "ok");

  return (
    <div
      className={`qlet-composer rounded-2xl border border-panel-edge bg-panel transition-[box-shadow,border-color] ${fill ? "flex min-h-0 flex-col" : ""} ${dragOver ? "drag-over" : ""}`}
      data-drag-over={dragOver || undefined}
      onDragOver={(e) => {
        if (!hasFiles(e)) return;
        e.preventDefault();
        setDragOver(true);
      }}
      onDragLeave={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDragOver(false);
      }}
      onDrop={onDrop}
    >
      <div
        ref={editorRef}
        className={`qlet-editor ${compact ? "px-3 pt-2 pb-1" : "px-4 pt-3 pb-2"} ${fill ? "min-h-0 flex-1" : ""}`}
        style={{ minHeight: `${minRows * 1.8}em`, maxHeight: fill ? undefined : compact ? "10em" : "20em" }}
        contentEditable
        suppressContentEditableWarning
        role="textbox"
        aria-multiline="true"
        aria-label={placeholder ?? "输入"}
        data-placeholder={placeholder}
        onKeyDown={onKeyDown}
        onInput={onInput}
        onPaste={(e) => handlePasteEvent(e.nativeEvent, pasteTarget)}
      />
      <Thumbnails images={images} onRetry={(key) => void retry(key)} onRemove={remove} />
      <div
        className={`flex flex-none items-center gap-1 border-t border-dashed border-line ${compact ? "px-2 py-1" : "px-3 py-1.5"}`}
      >
        {FORMAT_BUTTONS.map(({ label, title, format }) => (
          <button
            key={label}
            type="button"
            title={title}
            className="h-7 min-w-7 rounded-md px-1.5 text-[13px] text-ink-2 hover:bg-paper hover:text-ink"
            onPointerDown={(e: PointerEvent) => {
              e.preventDefault();
              applyFormat(format);
            }}
            onClick={(e) => {
              e.preventDefault();
              // Keyboard activation has no pointer-down.
              if (e.detail === 0) applyFormat(format);
            }}
          >
            {label === "B" ? <b>B</b> : label === "I" ? <i>I</i> : label}
          </button>
        ))}
        <button
          type="button"
          title="选图（也可以直接粘贴截图、拖进来）"
          className="h-7 min-w-7 rounded-md px-1.5 text-[13px] hover:bg-paper"
          onClick={() => pickerRef.current?.click()}
        >
          📷
        </button>
        <input
          ref={pickerRef}
          type="file"
          accept={PICKER_TYPES}
          multiple
          hidden
          onChange={(e) => {
            const files = Array.from(e.currentTarget.files ?? []);
            e.currentTarget.value = "";
            void attach(files);
          }}
        />
        {!compact && <span className="ml-auto text-[12px] text-ink-3 tabular-nums">{count} 字</span>}
        <button
          type="button"
          disabled={!sendAllowed}
          onClick={send}
          className={`${compact ? "ml-auto" : "ml-2"} rounded-full bg-seal px-4 py-1 text-[13px] font-semibold text-white transition-opacity disabled:cursor-not-allowed disabled:opacity-40`}
        >
          记下
        </button>
      </div>
    </div>
  );
}
