import { useEffect, useState } from "react";
import { minuteClock } from "../capture/time-labels";
import { skyLook, type SkyLook } from "../capture/sky-look";

/** The data-sky value of a "sunny" surface, renewed every minute. */
export function useSunnyLook(): SkyLook {
  const [look, setLook] = useState<SkyLook>(undefined);
  useEffect(() => minuteClock((tick) => setLook(skyLook(tick.now.getHours()))), []);
  return look;
}
