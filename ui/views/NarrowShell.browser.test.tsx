import "../styles/app.css";
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fakeService, signIn } from "../data/testing/fake-service";
import { NarrowShell } from "./NarrowShell";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute("data-sky");
  localStorage.clear();
});

const navy2 = () => {
  // The palette's value as the browser resolves it to a colour.
  const probe = document.createElement("span");
  probe.style.color = "var(--color-navy-2)";
  document.body.appendChild(probe);
  const colour = getComputedStyle(probe).color;
  probe.remove();
  return colour;
};

describe("narrow shell in Chromium", () => {
  it.each([["day", null], ["night", "night"]])("inactive tabs take the look's second navy (%s)", async (_name, sky) => {
    if (sky) document.documentElement.setAttribute("data-sky", sky);
    fakeService();
    signIn();
    render(<NarrowShell />);
    const inactive = screen.getByRole("button", { name: "主题" });
    expect(getComputedStyle(inactive).color).toBe(navy2());
  });

  it("the floating button reads 扔一条 beside its plus", () => {
    fakeService();
    signIn();
    render(<NarrowShell />);
    expect(screen.getByRole("button", { name: "扔一条" }).textContent).toBe("扔一条");
  });
});
