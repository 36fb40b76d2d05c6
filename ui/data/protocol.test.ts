// The page's names for the bridge against the host's own list (src/protocol.h) and the
// bridge script that speaks for the page: a name changed on one side only fails here.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { HostCommand, HostEvent, MessageKind } from "./protocol";

const source = (path: string) => readFileSync(fileURLToPath(new URL(path, import.meta.url)), "utf8");

/** The string constants of one `namespace NAME { ... }` block of the header. */
function headerNames(header: string, block: string): string[] {
  const body = new RegExp(`namespace ${block} \\{([\\s\\S]*?)\\}\\s*// namespace ${block}`).exec(header);
  if (!body) throw new Error(`src/protocol.h has no namespace ${block}`);
  return [...body[1].matchAll(/constexpr char k\w+\[\] = "([^"]+)";/g)].map((m) => m[1]);
}

const sorted = (names: Iterable<string>) => [...names].sort();

describe("the host-page protocol on both sides", () => {
  const header = source("../../src/protocol.h");

  it.each([
    ["message kinds", "kind", MessageKind],
    ["events", "event", HostEvent],
    ["commands", "command", HostCommand],
  ] as const)("the page knows the host's %s and no others", (_what, block, names) => {
    const hostNames = headerNames(header, block);
    expect(hostNames.length).toBeGreaterThan(0);
    expect(sorted(Object.values(names))).toEqual(sorted(hostNames));
  });

  it("the bridge script writes and reads only the listed kinds, and handles every host → page kind", () => {
    const script = source("../../src/platform/bridge-js/inject/page.js");
    const written = [...script.matchAll(/kind: "(\w+)"/g)].map((m) => m[1]);
    const read = [...script.matchAll(/kind === "(\w+)"/g)].map((m) => m[1]);
    expect(sorted(new Set(written))).toEqual(sorted([MessageKind.emit, MessageKind.invoke, MessageKind.drag]));
    expect(sorted(new Set(read))).toEqual(sorted([MessageKind.event, MessageKind.reply, MessageKind.drop]));
  });
});
