// Days that played their entrance once do not play it again while the page lives.
export const revealedDays = new Set<number>();

export const REVEAL_SHARE = 0.15;

/** The entrance delay of the day at this position in the list. */
export function revealDelayMs(index: number): number {
  return Math.min(index, 4) * 60;
}

// A day taller than the window can never be 15 % in view, so a day also counts
// as seen once it fills 15 % of the window. The fine thresholds re-check that
// as a tall day scrolls in.
export const REVEAL_THRESHOLDS = [0, 0.001, 0.002, 0.004, 0.008, 0.016, 0.032, 0.064, 0.128, REVEAL_SHARE];

export function shownEnough(entry: IntersectionObserverEntry): boolean {
  if (!entry.isIntersecting) return false;
  const view = entry.rootBounds?.height ?? window.innerHeight;
  return entry.intersectionRatio >= REVEAL_SHARE || entry.intersectionRect.height >= REVEAL_SHARE * view;
}
