// Days that played their entrance once do not play it again while the page lives.
export const revealedDays = new Set<number>();

export const REVEAL_SHARE = 0.15;

/** The entrance delay of the day at this position in the list. */
export function revealDelayMs(index: number): number {
  return Math.min(index, 4) * 60;
}
