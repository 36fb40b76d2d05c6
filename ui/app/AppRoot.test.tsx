import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readOutbox, resetOutboxMemory } from "../data/outbox";
import { store } from "../data/store";
import { fakeService, settle, signIn } from "../data/testing/fake-service";
import { AppRoot } from "./AppRoot";

let narrow = false;
beforeEach(() => {
  narrow = false;
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: query === "(max-width: 767px)" ? narrow : false,
    media: query,
    addEventListener() {},
    removeEventListener() {},
  }));
  fakeService();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
  resetOutboxMemory();
});

describe("choosing the layout", () => {
  it.each([
    [false, false, "sign-in"],
    [true, false, "wide"],
    [true, true, "narrow"],
  ])("signed in %s, narrow %s → %s", async (signed, isNarrow, layout) => {
    if (signed) signIn();
    narrow = isNarrow;
    const { container } = render(<AppRoot />);
    await act(async () => settle());
    const found = layout === "sign-in" ? screen.queryByTestId("sign-in") : container.querySelector(`[data-layout=${layout}]`);
    expect(found).toBeTruthy();
  });
});

describe("captures arriving as page events", () => {
  it.each([
    ["a plain text", "随手一记", { content: "随手一记" }],
    ["text and media ids", { text: "a", mediaIds: [12, "m2"] }, { content: "a", mediaIds: ["12", "m2"] }],
    ["media without text", { mediaIds: ["m3"] }, { content: "", mediaIds: ["m3"] }],
  ])("queues %s", async (_name, detail, entry) => {
    signIn();
    render(<AppRoot />);
    await act(async () => {
      window.dispatchEvent(new CustomEvent("qlet:capture", { detail }));
      await settle();
    });
    expect(readOutbox()).toEqual([expect.objectContaining(entry)]);
    expect(store.fragments[0].id).toMatch(/^local-/);
  });

  it("ignores a detail with neither text nor media", async () => {
    signIn();
    render(<AppRoot />);
    await act(async () => {
      window.dispatchEvent(new CustomEvent("qlet:capture", { detail: 42 }));
      await settle();
    });
    expect(readOutbox()).toEqual([]);
  });
});
