// The page-wide error overlay: an uncaught error shows its message at the
// bottom of the page until the page reloads. Text only, never markup.

const OVERLAY_ID = "qlet-err";
const PREFIX = "页面出错了：";

/** The text of a thrown value, whatever was thrown. */
export function messageOf(value: unknown): string {
  if (value instanceof Error) return value.message;
  const message = (value as { message?: unknown } | null)?.message;
  return typeof message === "string" ? message : String(value);
}

function showOverlay(text: string): void {
  const el = document.createElement("div");
  el.id = OVERLAY_ID;
  el.setAttribute("role", "alert");
  Object.assign(el.style, {
    position: "fixed",
    left: "12px",
    right: "12px",
    bottom: "16px",
    zIndex: "99999",
    background: "#7a1f1f",
    color: "#fff",
    padding: "12px 14px",
    borderRadius: "12px",
    font: "13px/1.6 system-ui, -apple-system, sans-serif",
    wordBreak: "break-all",
  });
  el.textContent = text;
  document.body.appendChild(el);
}

/** A failure the page caught itself but cannot go on from (a window's code that did not load). */
export function showPageError(value: unknown): void {
  if (!document.getElementById(OVERLAY_ID)) showOverlay(PREFIX + messageOf(value));
}

export function installErrorOverlay(): () => void {
  const onError = (event: ErrorEvent) => {
    if (document.getElementById(OVERLAY_ID)) return;
    const message = (event.error instanceof Error && event.error.message) || event.message || "未知错误";
    showOverlay(PREFIX + message);
  };
  // A rejection only updates an overlay that an uncaught error opened.
  const onRejection = (event: PromiseRejectionEvent) => {
    const el = document.getElementById(OVERLAY_ID);
    if (el) el.textContent = PREFIX + messageOf(event.reason).slice(0, 120);
  };
  window.addEventListener("error", onError);
  window.addEventListener("unhandledrejection", onRejection);
  return () => {
    window.removeEventListener("error", onError);
    window.removeEventListener("unhandledrejection", onRejection);
  };
}
