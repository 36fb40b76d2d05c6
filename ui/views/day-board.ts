// Placing a day's cards on the time rail: cards hang at heights that follow
// their capture time, but never closer than 16 px nor further than 48 px apart.

export const DAY_HEIGHT = 560;
export const MIN_GAP = 16;
export const MAX_GAP = 48;
export const UNMEASURED_HEIGHT = 96;
export const BOARD_FOOT = 24;
export const MIN_BOARD_HEIGHT = 120;
export const INITIAL_BOARD_HEIGHT = 200;
export const PROVISIONAL_SPACING = 112;
/**
 * How many cards, newest first, a day draws with its first frame (the rest
 * follow in the next one): as many as fill `room` px at their least heights.
 */
export function firstCardCount(leastHeights: readonly number[], room: number): number {
  return fillRoom(leastHeights, room).count;
}

/** How many cards of these least heights, in order, it takes to fill `room` px, and the height they take with their gaps. */
export function fillRoom(leastHeights: readonly number[], room: number): { count: number; height: number } {
  let count = 0;
  let height = 0;
  for (; count < leastHeights.length && height < room; count++) height += leastHeights[count] + MIN_GAP;
  return { count, height };
}

/** Position on the rail of a local capture time: 23:59 near the top, 00:00 at the bottom. */
export function timePosition(capturedAt: string | Date): number {
  const d = new Date(capturedAt);
  return ((24 - d.getHours() - d.getMinutes() / 60) / 24) * DAY_HEIGHT;
}

export interface Placed {
  time: number;
  top: number;
  height: number;
}

/**
 * Places cards already sorted newest first. `heights[i]` is the measured height
 * of card i, or undefined when it has not been measured yet.
 */
export function placeCards(capturedAts: readonly string[], heights: readonly (number | undefined)[]): { items: Placed[]; boardHeight: number } {
  const items: Placed[] = [];
  let bottom = 0;
  capturedAts.forEach((at, i) => {
    const time = timePosition(at);
    const height = heights[i] ?? UNMEASURED_HEIGHT;
    let top = 0;
    if (i > 0) {
      const prev = items[i - 1];
      const gap = Math.min(MAX_GAP, Math.max(MIN_GAP, Math.max(0, time - prev.time)));
      top = bottom + gap;
    }
    items.push({ time, top, height });
    bottom = top + height;
  });
  const boardHeight = items.length ? Math.max(MIN_BOARD_HEIGHT, bottom + BOARD_FOOT) : MIN_BOARD_HEIGHT;
  return { items, boardHeight };
}

/** Newest first by capture time (text comparison of the ISO strings). */
export function newestFirst<T extends { capturedAt: string }>(list: readonly T[]): T[] {
  return list.slice().sort((a, b) => (a.capturedAt < b.capturedAt ? 1 : a.capturedAt > b.capturedAt ? -1 : 0));
}
