import { useEffect } from "react";
import { hourBucket } from "../capture/time-labels";
import { useNow } from "./useNow";

/** "dusk" and "night" switch the root palette; morning and noon use the default look. */
export function skyAttribute(hour: number): "dusk" | "night" | null {
  const bucket = hourBucket(hour);
  return bucket === "dusk" || bucket === "night" ? bucket : null;
}

/** The wide layout's paper backdrop, which also sets the root palette by the hour. */
export function SkyBackdrop() {
  const now = useNow(60_000);
  const look = skyAttribute(now.getHours());

  useEffect(() => {
    const root = document.documentElement;
    if (look) root.setAttribute("data-sky", look);
    else root.removeAttribute("data-sky");
  }, [look]);
  useEffect(() => () => document.documentElement.removeAttribute("data-sky"), []);

  return (
    <div className="sky-backdrop" aria-hidden="true">
      <div className="grain" />
    </div>
  );
}
