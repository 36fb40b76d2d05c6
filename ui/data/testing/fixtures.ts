// Small records for the data-layer tests.
import type { Fragment } from "../records";

export function fragment(id: string, extra: Partial<Fragment> = {}): Fragment {
  return {
    id,
    content: "内容 " + id,
    contentHash: "h-" + id,
    mediaType: "text",
    capturedAt: "2026-03-01T08:00:00.000Z",
    ingestedAt: "2026-03-01T08:00:01.000Z",
    channel: "hotkey",
    isTruncated: false,
    state: "ready",
    tags: [],
    entityRefs: [],
    aiGenerated: true,
    processLocation: "cloud",
    ...extra,
  };
}

export const ids = (list: { id: string }[]) => list.map((f) => f.id);
