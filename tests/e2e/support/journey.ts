// What a journey file sets up: where its screenshots go, how long it waits for
// the page, and one service with one browser for the whole file.

import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll } from "vitest";
import { startStack, type Stack } from "./stack";

const ROOT = join(dirname(fileURLToPath(import.meta.url)), "../../..");
/** A test run leaves the committed screenshots alone unless QLET_SHOTS_DIR names their folder. */
export const SHOTS = resolve(ROOT, process.env.QLET_SHOTS_DIR ?? "build/screenshots");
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
