// The settings row that records a new global capture shortcut.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { PageEvent } from "../data/protocol";
import { comboText, displayCombo, readHotkey, saveHotkey } from "../shared/hotkey";

export const RECORDER_NAME = "全局唤起快捷键";
export const RECORDER_DESCRIPTION =
  "在任何软件里按一下就弹出速记窗，记完焦点自动归还原程序。装入桌面客户端后全局生效；当前网页版在窗口聚焦时生效。";

// The system keeps these for itself; recording them would take the user's launcher or app switcher.
const RESERVED = new Set(["Cmd+Space", "Cmd+Tab"]);

export function ShortcutRecorder() {
  const [combo, setCombo] = useState(readHotkey);
  const [recording, setRecording] = useState(false);
  const pill = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (recording) pill.current?.focus();
  }, [recording]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    event.preventDefault();
    const next = comboText(event);
    if (!next || RESERVED.has(next)) return;
    saveHotkey(next);
    setCombo(next);
    setRecording(false);
    window.dispatchEvent(new CustomEvent(PageEvent.hotkeyChanged));
  };

  return (
    <div className="flex items-center gap-4 py-3">
      <div className="min-w-0 flex-1">
        <div className="text-[14px] text-ink">{RECORDER_NAME}</div>
        <div className="mt-0.5 text-[12px] leading-relaxed text-ink-3">{RECORDER_DESCRIPTION}</div>
      </div>
      {recording ? (
        <button
          ref={pill}
          type="button"
          className="shrink-0 rounded-full bg-seal px-3 py-1 font-mono text-[12px] text-white outline-none"
          onKeyDown={onKeyDown}
          onBlur={() => setRecording(false)}
        >
          按下新组合键…
        </button>
      ) : (
        <button
          type="button"
          className="shrink-0 rounded-full border border-line-strong px-3 py-1 font-mono text-[12px] text-ink-2 hover:text-ink"
          onClick={() => setRecording(true)}
        >
          {displayCombo(combo)}
        </button>
      )}
    </div>
  );
}
