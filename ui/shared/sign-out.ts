import { signOut } from "../data/service";

/** Signs out and reloads the page, which brings back the sign-in screen. */
export function signOutAndReload(delayMs = 300): void {
  signOut();
  if (delayMs > 0) setTimeout(() => location.reload(), delayMs);
  else location.reload();
}
