import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { store } from "../data/store";
import { fakeService, settle, signIn, type FakeService } from "../data/testing/fake-service";
import { DigestSubscriptionRow } from "./DigestSubscriptionRow";

const flush = () => act(async () => settle(20));

let svc: FakeService;
beforeEach(() => {
  svc = fakeService();
  signIn();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  store.clear();
});

describe("weekly digest setting", () => {
  it("shows a stopped digest and offers to resume it", async () => {
    svc.on("GET /api/digests/subscription", { body: { enabled: false } }).on("POST /api/digests/subscription", { body: { enabled: true } });
    render(<DigestSubscriptionRow />);
    await flush();
    expect(screen.getByText("已不再每周寄送")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "恢复每周寄送" }));
    await flush();
    expect(svc.to("POST /api/digests/subscription")[0].body).toEqual({ enabled: true });
    expect(screen.getByText("每周寄给你一份")).toBeTruthy();
    expect(store.digest.subscribed).toBe(true);
  });

  it("says why it cannot tell", async () => {
    svc.on("GET /api/digests/subscription", { status: 500 });
    render(<DigestSubscriptionRow />);
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("HTTP 500");
    expect(screen.queryByRole("button")).toBeNull();
  });
});
