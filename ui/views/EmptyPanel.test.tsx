import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { EmptyPanel } from "./EmptyPanel";

afterEach(cleanup);

describe("screens not built yet", () => {
  it("other panels only name themselves", () => {
    render(<EmptyPanel screen="topics" />);
    expect(screen.getByRole("heading").textContent).toBe("主题");
    expect(screen.queryByText("全局唤起快捷键")).toBeNull();
  });
});
