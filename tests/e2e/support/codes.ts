// Sign-in codes the service wrote in development mode, one JSON line each:
// {"kind","target","purpose","code"}.

import { existsSync, readFileSync } from "node:fs";

export interface DevCode {
  kind: string;
  target: string;
  purpose: string;
  code: string;
}

export function readCodes(file: string): DevCode[] {
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8")
    .split("\n")
    .filter((line) => line.trim())
    .map((line) => JSON.parse(line) as DevCode);
}

/** The latest code sent to the target, waiting briefly for it to be written. */
export async function latestCode(file: string, target: string, purpose?: string, timeoutMs = 5000): Promise<string> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = readCodes(file).filter((c) => c.target === target && (!purpose || c.purpose === purpose));
    if (found.length) return found[found.length - 1].code;
    if (Date.now() > deadline) throw new Error(`no code for ${target} in ${file}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
