import { describe, expect, it } from "vitest";
import { fragment as frag } from "./testing/fixtures";
import { stampOf } from "./build-stamp";
import { BUILD_STAMP, ClientStore, mergeFields, refill, searchFragments } from "./store";

describe("searchFragments", () => {
  const list = [
    frag("a", { content: "买牛奶和 Bread", tags: ["生活", "购物"] }),
    frag("b", { content: "项目周会", summary: "周会纪要", contextDesc: "会议室" }),
    frag("c", { content: "读书", sourceApp: "Safari" }),
    frag("local-x", { content: "待发送的牛奶" }),
    { ...frag("d"), content: undefined as unknown as string, tags: undefined as unknown as string[] },
  ];

  it.each([
    ["blank query finds nothing", "   ", []],
    ["empty query finds nothing", "", []],
    ["content substring, list order, placeholders included", "牛奶", ["a", "local-x"]],
    ["query is trimmed", "  周会 ", ["b"]],
    ["one single tag", "购物", ["a"]],
    ["text spanning two tags does not match", "生活购物", []],
    ["summary", "纪要", ["b"]],
    ["context description", "会议室", ["b"]],
    ["source application", "Safari", ["c"]],
    ["case-sensitive", "bread", []],
    ["exact case matches", "Bread", ["a"]],
  ])("%s", (_name, query, ids) => {
    expect(searchFragments(query as string, list).map((f) => f.id)).toEqual(ids);
  });

  it("stops at a limit, keeping the first hits in list order", () => {
    const many = Array.from({ length: 30 }, (_, i) => frag("m" + i, { content: i % 2 ? "牛奶" : "面包" }));
    expect(searchFragments("牛奶", many, 3).map((f) => f.id)).toEqual(["m1", "m3", "m5"]);
    expect(searchFragments("牛奶", many, 100)).toHaveLength(15);
  });
});

describe("container rule", () => {
  it("refills lists in place so earlier references see new contents", () => {
    const s = new ClientStore();
    const taken = s.fragments;
    refill(s.fragments, [frag("a"), frag("b")]);
    expect(taken).toBe(s.fragments);
    expect(taken.map((f) => f.id)).toEqual(["a", "b"]);
    refill(s.fragments, []);
    expect(taken).toHaveLength(0);
  });

  it("merges the digest field by field: a missing moodCoord keeps the old one", () => {
    const s = new ClientStore();
    const digest = s.digest;
    mergeFields(s.digest, { id: "d1", moodCoord: { v: 0.9, a: 0.1, confidence: 0.8 } });
    mergeFields(s.digest, { id: "d2", periodStart: "2026-03-02", custom: 7 });
    expect(s.digest).toBe(digest);
    expect(s.digest).toMatchObject({ id: "d2", periodStart: "2026-03-02", custom: 7 });
    expect(s.digest.moodCoord).toEqual({ v: 0.9, a: 0.1, confidence: 0.8 });
  });

  it.each([null, undefined, "text", 3, [1, 2]])("ignores a non-object update (%s)", (incoming) => {
    const s = new ClientStore();
    mergeFields(s.usage, incoming);
    expect(s.usage).toEqual({ period: "", byTask: [], limit: 1, throttled: false, lastBatchLog: "" });
  });

  it("clear restores the empty records without replacing the objects", () => {
    const s = new ClientStore();
    const usage = s.usage;
    mergeFields(s.usage, { limit: 30, extra: true });
    s.entityHistories.set("e", {} as never);
    refill(s.topics, [{ id: "t" } as never]);
    s.clear();
    expect(s.usage).toBe(usage);
    expect(s.usage).toEqual({ period: "", byTask: [], limit: 1, throttled: false, lastBatchLog: "" });
    expect(s.entityHistories.size).toBe(0);
    expect(s.topics).toHaveLength(0);
    expect(s.digest.moodCoord).toEqual({ v: 0.5, a: 0.5, confidence: 0 });
  });
});

describe("build stamp", () => {
  it("is the build's local date and time to the minute", () => {
    expect(stampOf(new Date(2026, 10, 4, 9, 7, 59))).toBe("2026-11-04 09:07");
    expect(BUILD_STAMP).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/);
  });
});
