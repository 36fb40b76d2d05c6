// The settings row that records a new global capture shortcut.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { emit, hasHostBridge } from "../data/host";
import { lastHotkeyStatus, onHotkeyStatus, type HotkeyStatus } from "../data/hotkey-status";
import { HostEvent, PageEvent } from "../data/protocol";
import { comboText, displayCombo, readHotkey, saveHotkey } from "../shared/hotkey";

export const RECORDER_NAME = "全局唤起快捷键";
export const RECORDER_DESCRIPTION =
  "在任何软件里按一下就弹出速记窗，记完焦点自动归还原程序。装入桌面客户端后全局生效；当前网页版在窗口聚焦时生效。";

// The system keeps these for itself; recording them would take the user's launcher or app switcher.
const RESERVED = new Set(["Cmd+Space", "Cmd+Tab"]);

const MODIFIERS = /^(Ctrl|Cmd|Alt|Shift)\+/;

/** The row's line under a registration, or null when there is nothing to say. */
export function statusNotice(status: HotkeyStatus): string | null {
  const shown = displayCombo(status.text);
  if (status.pending) return `等待桌面确认 ${shown}：请在桌面弹出的对话框里确认这个快捷键`;
  if (status.ok) {
    return MODIFIERS.test(status.text) ? null : `${shown} 没有修饰键：在别的程序里按它也会弹出速记窗，这个键不会再传给那个程序`;
  }
  const why =
    status.reason === "taken"
      ? `${shown} 已被别的程序占用`
      : status.reason === "declined"
        ? `没有在桌面的对话框里确认 ${shown}`
        : status.reason === "no-key"
        ? `键盘上没有能按出 ${shown} 的键`
        : `系统没有接受 ${shown}`;
  return status.active
    ? `${why}，没有换上；仍在用 ${displayCombo(status.active)}`
    : `${why}；现在没有全局快捷键，可以从托盘打开速记窗`;
}

/** Which system service carries the shortcut, as the row says it; null before the host said. */
export function serviceLine(status: HotkeyStatus | null): string | null {
  switch (status?.service) {
    case "portal":
      return (
        "Wayland：快捷键通过桌面的全局快捷键门户注册，桌面可能弹出对话框请你确认。" +
        (status.trigger ? `桌面显示的按键：${status.trigger}` : "")
      );
    case "xwayland":
      return "Wayland：桌面没有提供全局快捷键门户，改用 X11（XWayland）按键抓取，只在 X11 程序的窗口在前台时有效。";
    case "x11":
      return "X11：快捷键由 X11 按键抓取提供。";
    default:
      return null;
  }
}

export function ShortcutRecorder() {
  const [combo, setCombo] = useState(readHotkey);
  const [recording, setRecording] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const [service, setService] = useState<string | null>(null);
  const pill = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (recording) pill.current?.focus();
  }, [recording]);

  // The host says whether it could take the combination; a refused one leaves the previous
  // one in force, which is then what is stored and shown.
  useEffect(() => {
    const take = (status: HotkeyStatus) => {
      if (status.text !== readHotkey()) return;
      setNotice(statusNotice(status));
      setService(serviceLine(status));
      if (!status.ok && !status.pending && status.active && status.active !== status.text) {
        saveHotkey(status.active);
        setCombo(status.active);
      }
    };
    const known = lastHotkeyStatus();
    if (known) take(known);
    return onHotkeyStatus(take);
  }, []);

  const startRecording = () => {
    setRecording(true);
    setNotice(null);
    // The global shortcut rests meanwhile, so its own keys can be recorded again.
    if (hasHostBridge()) void emit(HostEvent.hotkeyRecording, true);
  };
  const stopRecording = () => {
    setRecording(false);
    // With the host, the relay sends the stored combination again, which ends the rest.
    if (hasHostBridge()) window.dispatchEvent(new CustomEvent(PageEvent.hotkeyChanged));
  };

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
        {notice && (
          <div role="status" className="mt-1 text-[12px] leading-relaxed text-seal-ink">
            {notice}
          </div>
        )}
        {service && (
          <div className="mt-1 text-[12px] leading-relaxed text-ink-3" data-testid="hotkey-service">
            {service}
          </div>
        )}
      </div>
      {recording ? (
        <button
          ref={pill}
          type="button"
          className="shrink-0 rounded-full bg-seal px-3 py-1 font-mono text-[12px] text-white outline-none"
          onKeyDown={onKeyDown}
          onBlur={stopRecording}
        >
          按下新组合键…
        </button>
      ) : (
        <button
          type="button"
          className="shrink-0 rounded-full border border-line-strong px-3 py-1 font-mono text-[12px] text-ink-2 hover:text-ink"
          onClick={startRecording}
        >
          {displayCombo(combo)}
        </button>
      )}
    </div>
  );
}
