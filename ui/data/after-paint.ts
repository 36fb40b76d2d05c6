// Work the frame that shows a change does not need (storage writes, network
// kicks) waits until that frame has been painted and the page is idle.

/**
 * Runs `run` once: after the next painted frame, at the first idle moment, and
 * at the latest `waitMs` after the frame; after `waitMs` in all when no frame
 * comes (a hidden page draws none). Returns its cancel.
 */
export function whenIdleAfterPaint(run: () => void, waitMs: number): () => void {
  let done = false;
  let idle: number | undefined;
  const timers: ReturnType<typeof setTimeout>[] = [];
  const cancel = () => {
    done = true;
    if (frame !== undefined) cancelAnimationFrame(frame);
    timers.forEach(clearTimeout);
    if (idle !== undefined) cancelIdleCallback(idle);
  };
  const once = () => {
    if (done) return;
    cancel();
    run();
  };
  // A timer set in the frame's callback runs once that frame has been drawn.
  const painted = () => {
    if (done) return;
    if (typeof requestIdleCallback === "function") idle = requestIdleCallback(once, { timeout: waitMs });
    else once();
  };
  timers.push(setTimeout(once, waitMs));
  const frame = typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => timers.push(setTimeout(painted))) : undefined;
  if (frame === undefined) timers.push(setTimeout(painted));
  return cancel;
}
