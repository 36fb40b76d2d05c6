// The capture surfaces follow the "sunny" palette: dusk and night have their own colours,
// morning and noon share the day look.
import { hourBucket } from "./time-labels";

export type SkyLook = "dusk" | "night" | undefined;

export function skyLook(hour: number): SkyLook {
  const bucket = hourBucket(hour);
  return bucket === "dusk" || bucket === "night" ? bucket : undefined;
}
