import "../../styles/app.css";
import { cleanup, render } from "@testing-library/react";
import { cdp, userEvent } from "vitest/browser";
import { afterEach, describe, expect, it, vi } from "vitest";
import { refill, store } from "../../data/store";
import { fragment } from "../../data/testing/fixtures";
import { SearchPalette } from "./SearchPalette";
import { SearchScreen } from "./SearchScreen";

const WAIT = { timeout: 5000 };
const sheet = () => document.querySelector<HTMLElement>(".palette-sheet")!;
const input = () => document.querySelector<HTMLInputElement>("input[aria-label=搜索]")!;

afterEach(async () => {
  cleanup();
  store.clear();
  await cdp().send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "no-preference" }] });
});

function Harness({ open }: { open: boolean }) {
  return <SearchPalette open={open} onClose={() => {}} onOpen={() => {}} />;
}

describe("search palette in Chromium", () => {
  it("waits above the window, slides down with the focus in its input and types into a live list", async () => {
    refill(store.fragments, [
      ...Array.from({ length: 30 }, (_, i) => fragment("f" + i, { content: "咖啡".repeat(30) + i, capturedAt: "2026-03-01T23:30:00.000Z" })),
    ]);
    const { rerender } = render(<Harness open={false} />);
    expect(sheet().getBoundingClientRect().bottom).toBeLessThanOrEqual(0);
    expect(getComputedStyle(sheet()).transitionDuration).toBe("0.34s");
    expect(getComputedStyle(sheet()).transitionTimingFunction).toBe("cubic-bezier(0.22, 1, 0.36, 1)");

    rerender(<Harness open />);
    await vi.waitFor(() => expect(sheet().getBoundingClientRect().top).toBe(0), WAIT);
    expect(document.activeElement).toBe(input());
    expect(getComputedStyle(document.querySelector("[data-testid=palette-backdrop]")!).backgroundColor).toBe("rgba(6, 10, 22, 0.32)");
    expect(getComputedStyle(sheet()).borderBottomLeftRadius).toBe("26px");
    expect(getComputedStyle(sheet()).backdropFilter).toBe("blur(30px) saturate(1.7)");

    await userEvent.keyboard("咖啡");
    const list = document.querySelector<HTMLElement>("[data-testid=palette-list]")!;
    await vi.waitFor(() => expect(list.querySelectorAll("button")).toHaveLength(20), WAIT);
    // The list scrolls within 46 % of the window; a long line is ellipsised by the layout.
    expect(list.getBoundingClientRect().height).toBeLessThanOrEqual(window.innerHeight * 0.46 + 1);
    expect(list.scrollHeight).toBeGreaterThan(list.clientHeight);
    const line = list.querySelector("button span")!;
    expect(getComputedStyle(line).textOverflow).toBe("ellipsis");
    expect(line.scrollWidth).toBeGreaterThan(line.clientWidth);
    expect(list.querySelector("button span:last-child")!.textContent).toBe("03-01");

    rerender(<Harness open={false} />);
    await vi.waitFor(() => expect(sheet().getBoundingClientRect().bottom).toBeLessThanOrEqual(0), WAIT);
    rerender(<Harness open />);
    expect(input().value).toBe("咖啡");
  });

  it("fades in place of the slide when the system asks for reduced motion", async () => {
    await cdp().send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
    const { rerender } = render(<Harness open={false} />);
    expect(sheet().getBoundingClientRect().top).toBe(0);
    expect(getComputedStyle(sheet()).opacity).toBe("0");
    rerender(<Harness open />);
    await vi.waitFor(() => expect(getComputedStyle(sheet()).opacity).toBe("1"), WAIT);
  });
});

describe("search screen heading in Chromium", () => {
  it("brings every character into focus once it is in view, each 60 ms after the one before", async () => {
    render(<SearchScreen onOpen={() => {}} />);
    const chars = [...document.querySelectorAll<HTMLElement>(".blur-in-char")];
    expect(chars.map((c) => getComputedStyle(c).animationDelay)).toEqual(chars.map((_, i) => `${(i * 60) / 1000}s`));
    const last = chars.at(-1)!;
    await vi.waitFor(
      () => {
        expect(getComputedStyle(last).opacity).toBe("1");
        expect(getComputedStyle(last).filter).toBe("blur(0px)");
      },
      { timeout: 8000 },
    );
    expect(["none", "matrix(1, 0, 0, 1, 0, 0)"]).toContain(getComputedStyle(chars[0]).transform);
  });
});
