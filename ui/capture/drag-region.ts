// The capture window has no title bar: a press on its background or card, outside any control,
// becomes a native window move through the host.
import type { MouseEvent } from "react";
import { hasHostBridge, startDrag } from "../data/host";

const INTERACTIVE = "button, a, input, textarea, select, label, [contenteditable], [role='textbox']";

export function startDragFromPress(event: MouseEvent<HTMLElement>): void {
  if (event.button !== 0 || !hasHostBridge()) return;
  const target = event.target as Element;
  if (target.closest(INTERACTIVE) || !target.closest("[data-drag-region]")) return;
  event.preventDefault();
  startDrag();
}
