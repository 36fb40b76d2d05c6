// When a day of the wide stream is drawn and when it plays its entrance.

import { useEffect, useRef, useState, type RefObject } from "react";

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

// Once near the view a day stays drawn, so scrolling back never re-lays it out.
export function useNearView(ref: RefObject<HTMLElement | null>, eager: boolean): boolean {
  const [near, setNear] = useState(eager);
  useEffect(() => {
    const el = ref.current;
    if (near || !el) return;
    if (typeof IntersectionObserver === "undefined") return setNear(true);
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        observer.disconnect();
        setNear(true);
      }
    }, { rootMargin: "150% 0px" });
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref, near]);
  return near;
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
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some(shownEnough)) {
          observer.disconnect();
          reveal();
        }
      },
      { threshold: REVEAL_THRESHOLDS },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [offset, revealed]);
  return { ref, revealed };
}
