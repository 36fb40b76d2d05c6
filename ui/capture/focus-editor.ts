// The capture surfaces focus their composer a moment after they appear: the host shows the
// window first and the web view takes the keyboard focus only after that.
export const FOCUS_DELAY_MS = 80;

export function focusFirstEditor(): void {
  document.querySelector<HTMLElement>("[contenteditable='true'], [contenteditable='']")?.focus();
}
