// The start-up benchmarks read this mark: the first frame that shows stream
// cards (the callback after the next animation frame runs once it is painted).
export const STREAM_PAINTED_MARK = "qlet:stream-painted";

let marked = false;

export function markStreamPainted(): void {
  if (marked || typeof performance === "undefined" || typeof requestAnimationFrame === "undefined") return;
  marked = true;
  requestAnimationFrame(() => setTimeout(() => performance.mark(STREAM_PAINTED_MARK)));
}
