import { describe, expect, it } from "vitest";
import { logPaste } from "./paste-log";

const read = () => JSON.parse(localStorage.getItem("qlet.pasteDebug") ?? "null");

describe("logPaste", () => {
  it("keeps the five latest records, oldest first, with an ISO timestamp", () => {
    for (let i = 1; i <= 6; i++) logPaste("native-clip-text", { textLen: i });
    const list = read();
    expect(list.map((r: { textLen: number }) => r.textLen)).toEqual([2, 3, 4, 5, 6]);
    expect(list[0].path).toBe("native-clip-text");
    expect(list[0].at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it.each([
    ["not JSON", "{oops"],
    ["JSON but not a list", '{"a":1}'],
  ])("leaves a stored value that is %s alone and does not throw", (_name, stored) => {
    localStorage.setItem("qlet.pasteDebug", stored);
    expect(() => logPaste("sync-html", { htmlLen: 3 })).not.toThrow();
    expect(localStorage.getItem("qlet.pasteDebug")).toBe(stored);
  });
});
