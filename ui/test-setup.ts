// Shared set-up for the jsdom suite.
import { afterEach } from "vitest";

afterEach(() => {
  localStorage.clear();
});
