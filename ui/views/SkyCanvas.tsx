import { useEffect, useRef, useState } from "react";
import { STARS, fractionalHour, skyAt, skyGradient, starFieldOpacity, sunAt } from "./sky";
import { useNow } from "../shared/useNow";

/** The narrow layout's live sky: a gradient that crossfades between two layers,
 *  the sun with its halo, and the stars. Publishes "--on-sky" for text drawn on it. */
export function SkyCanvas() {
  const now = useNow(30_000);
  const hour = fractionalHour(now);
  const sky = skyAt(hour);
  const gradient = skyGradient(sky);
  const sun = sunAt(hour, sky.night);

  // Two layers take turns: the new gradient goes into the hidden one, which then fades in.
  const [layers, setLayers] = useState<{ a: string; b: string; showA: boolean }>({ a: gradient, b: gradient, showA: true });
  const last = useRef(gradient);
  useEffect(() => {
    if (last.current === gradient) return;
    last.current = gradient;
    setLayers((l) => (l.showA ? { ...l, b: gradient, showA: false } : { ...l, a: gradient, showA: true }));
  }, [gradient]);

  useEffect(() => {
    document.documentElement.style.setProperty("--on-sky", sky.onSky);
  }, [sky.onSky]);
  useEffect(
    () => () => {
      document.documentElement.style.removeProperty("--on-sky");
    },
    [],
  );

  const layer = { position: "absolute", inset: 0, transition: "opacity 3000ms ease" } as const;
  const sunOpacity = sun?.opacity ?? 0;
  return (
    <div aria-hidden="true" data-testid="sky" style={{ position: "fixed", inset: 0, overflow: "hidden", pointerEvents: "none" }}>
      <div style={{ ...layer, background: layers.a, opacity: layers.showA ? 1 : 0 }} />
      <div style={{ ...layer, background: layers.b, opacity: layers.showA ? 0 : 1 }} />
      <svg
        viewBox="0 0 100 100"
        preserveAspectRatio="none"
        style={{ ...layer, width: "100%", height: "100%", opacity: starFieldOpacity(sky.night), transition: "opacity 2400ms ease" }}
      >
        {STARS.map((s, i) => (
          <ellipse key={i} cx={s.x} cy={s.y} rx={s.r * 0.6} ry={s.r * 0.4} fill="#fff" opacity={s.opacity} />
        ))}
      </svg>
      <div
        data-testid="sun-halo"
        style={{
          position: "absolute",
          left: `${sun?.x ?? 50}%`,
          top: `${sun?.y ?? 62}%`,
          width: 460,
          height: 460,
          transform: "translate(-50%, -50%)",
          borderRadius: "50%",
          background: "radial-gradient(circle, rgba(255,236,190,.55) 0%, rgba(255,220,160,.18) 42%, transparent 68%)",
          mixBlendMode: "screen",
          opacity: 0.85 * sunOpacity,
          transition: "opacity 2000ms ease",
        }}
      />
      <div
        data-testid="sun"
        style={{
          position: "absolute",
          left: `${sun?.x ?? 50}%`,
          top: `${sun?.y ?? 62}%`,
          width: 36,
          height: 36,
          transform: "translate(-50%, -50%)",
          borderRadius: "50%",
          background: "radial-gradient(circle at 45% 40%, #fff8e6 0%, #ffdf9e 55%, #f7c56a 100%)",
          boxShadow: "0 0 28px 8px rgba(255, 223, 158, 0.55)",
          opacity: sunOpacity,
          transition: "opacity 2000ms ease",
        }}
      />
    </div>
  );
}
