// Client-made ids of captures: "c", the time in base 36, 8 random characters.
import { randomBase36 } from "./service";

export function makeClientId(now = Date.now()): string {
  return "c" + now.toString(36) + randomBase36(8);
}
