import { describe, expect, it, vi } from "vitest";
import { INSTALLED_DISPLAY_FACE, embedDisplayFaceWhereMissing } from "./display-face";

const has = () => Promise.resolve();
const lacks = () => Promise.reject(new DOMException("no such face", "NetworkError"));

describe("embedDisplayFaceWhereMissing", () => {
  it.each([
    ["the machine has the face: nothing embedded", has, has, "installed", 0],
    ["it has not: the embedded weights load", lacks, has, "embedded", 1],
    ["neither: the stack's next face, and no error escapes", lacks, lacks, "fallback", 1],
  ] as const)("%s", async (_name, probe, loaded, source, loads) => {
    const probeSpy = vi.fn(probe);
    const load = vi.fn(loaded);
    await expect(embedDisplayFaceWhereMissing(probeSpy, load)).resolves.toBe(source);
    expect(probeSpy).toHaveBeenCalledWith(INSTALLED_DISPLAY_FACE);
    expect(load).toHaveBeenCalledTimes(loads);
  });
});
