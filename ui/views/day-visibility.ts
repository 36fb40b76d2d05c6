// When a day of the wide stream is drawn and when it plays its entrance.

import { useEffect, useRef, useState, type RefObject } from "react";

// Days that played their entrance once do not play it again while the page lives.
export const revealedDays = new Set<number>();

/** The days whose cards are drawn now (by offset); the others show only their heading. */
export const drawnDays = new Set<number>();

export const REVEAL_SHARE = 0.15;

/** The entrance delay of the day at this position in the list. */
export function revealDelayMs(index: number): number {
  return Math.min(index, 4) * 60;
}

// A day taller than the window can never be 15 % in view, so a day also counts
// as seen once it fills 15 % of the window. The fine thresholds re-check that
// as a tall day scrolls in.
export const REVEAL_THRESHOLDS = [0, 0.001, 0.002, 0.004, 0.008, 0.016, 0.032, 0.064, 0.128, REVEAL_SHARE];
const REVEAL_VIEW = { threshold: REVEAL_THRESHOLDS };

export function shownEnough(entry: IntersectionObserverEntry): boolean {
  if (!entry.isIntersecting) return false;
  const view = entry.rootBounds?.height ?? window.innerHeight;
  return entry.intersectionRatio >= REVEAL_SHARE || entry.intersectionRect.height >= REVEAL_SHARE * view;
}

type Watcher = (entry: IntersectionObserverEntry) => void;

interface SharedObserver {
  observer: IntersectionObserver;
  watchers: Map<Element, Watcher>;
}

// One observer per option set serves every day: a stream of many days would
// otherwise set up two observers per day at start.
const observers = new Map<string, SharedObserver>();

/** Calls `watcher` with the element's entries until the returned stop is called; one watcher per element and option set. */
export function watchIntersection(el: Element, options: { rootMargin?: string; threshold?: number[] }, watcher: Watcher): () => void {
  const key = `${options.rootMargin ?? ""}|${options.threshold?.join(",") ?? ""}`;
  let shared = observers.get(key);
  if (!shared) {
    const watchers = new Map<Element, Watcher>();
    const observer = new IntersectionObserver((entries) => {
      for (const entry of entries) watchers.get(entry.target)?.(entry);
    }, options);
    observers.set(key, (shared = { observer, watchers }));
  }
  const { observer, watchers } = shared;
  watchers.set(el, watcher);
  observer.observe(el);
  return () => {
    if (watchers.get(el) !== watcher) return;
    watchers.delete(el);
    observer.unobserve(el);
  };
}

const NEAR_VIEW = { rootMargin: "150% 0px" };

// Once near the view a day stays drawn, so scrolling back never re-lays it out.
export function useNearView(ref: RefObject<HTMLElement | null>, eager: boolean): boolean {
  const [near, setNear] = useState(eager);
  useEffect(() => {
    const el = ref.current;
    if (near || !el) return;
    if (typeof IntersectionObserver === "undefined") return setNear(true);
    return watchIntersection(el, NEAR_VIEW, (entry) => {
      if (entry.isIntersecting) setNear(true);
    });
  }, [ref, near]);
  return near;
}

/** Runs `then` in the first task after the next frame has been painted; the returned stop cancels it. */
export function afterNextFrame(then: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => (timer = setTimeout(then)));
  return () => {
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

/**
 * False until a frame has been painted while `active` held, then true for good:
 * what waits on it is drawn one frame after what shows first.
 */
export function useAfterFirstFrame(active: boolean): boolean {
  const [done, setDone] = useState(false);
  useEffect(() => {
    if (!active || done) return;
    return afterNextFrame(() => setDone(true));
  }, [active, done]);
  return done;
}

/** Whether the day has been seen; it records the day so it never plays its entrance again. */
export function useReveal(offset: number) {
  const ref = useRef<HTMLElement>(null);
  const [revealed, setRevealed] = useState(() => revealedDays.has(offset));
  useEffect(() => {
    if (revealed) return;
    const el = ref.current;
    const reveal = () => {
      revealedDays.add(offset);
      setRevealed(true);
    };
    if (!el || typeof IntersectionObserver === "undefined") return reveal();
    return watchIntersection(el, REVEAL_VIEW, (entry) => {
      if (shownEnough(entry)) reveal();
    });
  }, [offset, revealed]);
  return { ref, revealed };
}
