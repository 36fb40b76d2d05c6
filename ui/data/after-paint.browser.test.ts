// Deferred work against Chromium's real frames and idle periods.
import { afterEach, describe, expect, it, vi } from "vitest";
import { whenIdleAfterPaint } from "./after-paint";

const deferred = (waitMs: number) =>
  new Promise<void>((resolve) => {
    whenIdleAfterPaint(resolve, waitMs);
  });

describe("whenIdleAfterPaint", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["with idle callbacks", false],
    ["without them", true],
  ])("runs once, only after the next frame has been drawn (%s)", async (_name, noIdle) => {
    if (noIdle) vi.stubGlobal("requestIdleCallback", undefined);
    let frameDrawn = false;
    const runs: boolean[] = [];
    const done = new Promise<void>((resolve) =>
      whenIdleAfterPaint(() => {
        runs.push(frameDrawn);
        resolve();
      }, 1000),
    );
    requestAnimationFrame(() => {
      frameDrawn = true;
    });
    await done;
    // Another deferred run after it: the first one has had every chance to run again.
    await deferred(1000);
    expect(runs).toEqual([true]);
  });

  it("a cancelled run never comes, also when its wait has passed", async () => {
    let ran = false;
    const cancel = whenIdleAfterPaint(() => {
      ran = true;
    }, 20);
    cancel();
    // Asked later with a longer wait, so by the time it runs the first one's wait has passed.
    await deferred(40);
    await new Promise((resolve) => setTimeout(resolve, 40));
    expect(ran).toBe(false);
  });
});
