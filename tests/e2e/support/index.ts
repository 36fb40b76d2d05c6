// Shared helpers for the end-to-end suite.
export * from "./auth";
export * from "./browser";
export * from "./codes";
export * from "./server";
export * from "./stack";
