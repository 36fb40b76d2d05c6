// What the search screen and the palette show, apart from drawing it.
import { plainFromFormatted } from "../../shared/render";
import type { Fragment } from "../../data/records";
import { searchFragments } from "../../data/store";

export const PALETTE_LIMIT = 20;

/** Runs the local filter and measures how long it took, in ms. */
export function timedSearch(query: string, fragments?: readonly Fragment[]): { hits: Fragment[]; ms: number } {
  const start = performance.now();
  const hits = searchFragments(query, fragments);
  return { hits, ms: performance.now() - start };
}

/** The filter's time as the header shows it: whole milliseconds, "<1ms" below one. */
export function elapsedText(ms: number): string {
  return ms < 1 ? "<1ms" : `${Math.round(ms)}ms`;
}

export function resultHeader(query: string, count: number, ms: number): string {
  return `「${query}」· ${count} 条结果 · 本机检索 ${elapsedText(ms)}`;
}

/** The palette's hits: the first twenty of the filter. */
export function paletteHits(query: string, fragments?: readonly Fragment[]): Fragment[] {
  return searchFragments(query, fragments, PALETTE_LIMIT);
}

/** A fragment on one line (palette rows, source lists): the tidied text when there is one, cut to 40 characters. */
export function fragmentLine(fragment: Fragment): string {
  const text = fragment.formatted ? plainFromFormatted(fragment.formatted) : fragment.content;
  return [...(text ?? "")].slice(0, 40).join("");
}

/** Month and day as the service wrote them ("MM-DD"), not converted to local time. */
export function paletteDate(fragment: Fragment): string {
  return String(fragment.capturedAt ?? "").slice(5, 10);
}

/** Macs take Cmd where every other platform takes Ctrl. */
export function isApplePlatform(): boolean {
  return /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);
}

export function searchKeyHint(): string {
  return isApplePlatform() ? "Cmd K" : "Ctrl K";
}

/** The key that opens search from anywhere in the main window. */
export function isSearchKey(e: KeyboardEvent): boolean {
  const primary = isApplePlatform() ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey;
  return primary && !e.altKey && !e.shiftKey && e.key.toLowerCase() === "k" && !e.isComposing;
}
