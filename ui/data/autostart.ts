// Start at login, as the desktop host reads it from the session's autostart files.

import { invoke } from "./host";
import { HostCommand } from "./protocol";

export interface AutostartState {
  /** The session starts the program at login. */
  enabled: boolean;
  /** An entry for every user is installed (the user's own choice overrides it). */
  system: boolean;
}

function state(answer: unknown): AutostartState {
  const a = answer as Partial<AutostartState> | null;
  if (!a || typeof a.enabled !== "boolean" || typeof a.system !== "boolean") {
    throw new Error("桌面客户端的回答看不懂");
  }
  return { enabled: a.enabled, system: a.system };
}

export async function readAutostart(): Promise<AutostartState> {
  return state(await invoke(HostCommand.readAutostart));
}

/** Turns the start at login on or off; resolves to what the files say afterwards. */
export async function setAutostart(enabled: boolean): Promise<AutostartState> {
  return state(await invoke(HostCommand.setAutostart, { enabled }));
}
