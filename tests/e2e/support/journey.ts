// What a journey file sets up: where its screenshots go, how long it waits for
// the page, and one service with one browser for the whole file.

import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll } from "vitest";
import { startStack, type Stack } from "./stack";

export const SHOTS = join(dirname(fileURLToPath(import.meta.url)), "../../../docs/screenshots");
mkdirSync(SHOTS, { recursive: true });

/** For expect.poll and locator waits: a loaded machine can take seconds. */
export const WAIT = { timeout: 20000, interval: 100 };

/** Starts the stack before the file's tests and stops it after; call at the top level. */
export function fileStack(): () => Stack {
  let stack: Stack | undefined;
  beforeAll(async () => {
    stack = await startStack();
  });
  afterAll(() => stack?.stop());
  return () => stack!;
}
