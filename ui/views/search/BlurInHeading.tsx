import { useEffect, useRef, useState, type CSSProperties } from "react";

/**
 * A sentence whose characters come into focus one after another, the first
 * time a fifth of it is in view; it never runs again while it stays.
 */
export function BlurInHeading({ text, className }: { text: string; className?: string }) {
  const ref = useRef<HTMLHeadingElement>(null);
  const [run, setRun] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el || run) return;
    if (typeof IntersectionObserver === "undefined") {
      setRun(true);
      return;
    }
    const observer = new IntersectionObserver(
      (records) => {
        if (records.some((r) => r.isIntersecting && r.intersectionRatio >= 0.2)) {
          setRun(true);
          observer.disconnect();
        }
      },
      { threshold: 0.2 },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [run]);
  return (
    <h1 ref={ref} aria-label={text} className={"blur-in" + (run ? " run" : "") + (className ? " " + className : "")}>
      {[...text].map((ch, i) =>
        ch === " " ? (
          " "
        ) : (
          <span key={i} aria-hidden="true" className="blur-in-char" style={{ animationDelay: `${i * 60}ms` } as CSSProperties}>
            {ch}
          </span>
        ),
      )}
    </h1>
  );
}
