import { describe, expect, it } from "vitest";
import { markPlatform } from "./platform";

describe("markPlatform", () => {
  it.each([
    ["the desktop host (WebKitGTK)", "Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", "linux"],
    ["Chromium on Linux", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36", "linux"],
    ["Safari on macOS", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15", undefined],
    ["Android, whose faces differ", "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36", undefined],
    ["Edge on Windows", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36 Edg/126.0", undefined],
  ])("%s", (_name, userAgent, expected) => {
    const root = document.createElement("html");
    markPlatform(root, userAgent);
    expect(root.dataset.platform).toBe(expected);
  });
});
