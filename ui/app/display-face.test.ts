import { describe, expect, it, vi } from "vitest";
import { embedDisplayFaceWhereMissing } from "./display-face";

const has = () => Promise.resolve();
const lacks = () => Promise.reject(new DOMException("no such face", "NetworkError"));

describe("embedDisplayFaceWhereMissing", () => {
  it.each([
    ["the machine has the face: nothing embedded", has, has, "installed", 0],
    ["it has not: the embedded weights load", lacks, has, "embedded", 1],
    ["neither: the stack's next face, and no error escapes", lacks, lacks, "fallback", 1],
  ] as const)("%s", async (_name, probe, loaded, source, loads) => {
    const probeSpy = vi.fn(probe);
    const embedded = vi.fn(loaded);
    await expect(embedDisplayFaceWhereMissing(probeSpy, [{ installed: "Face", embedded }])).resolves.toEqual([source]);
    expect(probeSpy).toHaveBeenCalledWith("Face");
    expect(embedded).toHaveBeenCalledTimes(loads);
  });

  it("embeds only the weights the machine lacks", async () => {
    const regular = vi.fn(has);
    const semibold = vi.fn(has);
    const probe = (name: string) => (name === "Semibold" ? lacks() : has());
    const weights = [
      { installed: "Regular", embedded: regular },
      { installed: "Semibold", embedded: semibold },
    ];
    await expect(embedDisplayFaceWhereMissing(probe, weights)).resolves.toEqual(["installed", "embedded"]);
    expect(regular).not.toHaveBeenCalled();
    expect(semibold).toHaveBeenCalledOnce();
  });

});
