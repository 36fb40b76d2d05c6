import { useEffect } from "react";
import { skyLook } from "./sky-look";
import { useNow } from "./useNow";

/** The wide layout's paper backdrop, which also sets the root palette by the hour. */
export function SkyBackdrop() {
  const now = useNow(60_000);
  // "dusk" and "night" switch the root palette; morning and noon use the default look.
  const look = skyLook(now.getHours());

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
