import { useEffect, useState } from "react";
import { minuteClock } from "../shared/time-labels";
import { skyLook, type SkyLook } from "../shared/sky-look";

/** The data-sky value of a "sunny" surface, renewed every minute. */
export function useSunnyLook(): SkyLook {
  const [look, setLook] = useState<SkyLook>(undefined);
  useEffect(() => minuteClock((tick) => setLook(skyLook(tick.now.getHours()))), []);
  return look;
}
