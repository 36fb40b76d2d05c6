// The benchmark as it runs inside the page: the data layer's own code on
// 2,000 fragments, timed with performance.now().
import { searchFragments, refill, store } from "../../ui/data/store";
import { hydrateSnapshot, saveSnapshot, setRevision, snapshotKey } from "../../ui/data/snapshot";
import { applyDelta } from "../../ui/data/sync";
import { LocalStore, Keys } from "../../ui/data/local-store";
import { QUERIES, makeFragments } from "./fixtures";

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function time(runs: number, before: () => void, body: () => void): number {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    before();
    const t0 = performance.now();
    body();
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

/** Copies, so a merge never sees its own input objects. */
const fresh = (list: ReturnType<typeof makeFragments>) => list.map((f) => ({ ...f }));

export function runBench(runs = 25) {
  localStorage.clear();
  LocalStore.set(Keys.email, "bench@example.com");
  const fragments = makeFragments(2000);
  // A reversed copy, as a resend after a reset would arrive in any order.
  const puts = fresh(fragments).reverse();

  const deltaIntoEmpty = time(runs, () => refill(store.fragments, []), () => applyDelta({ puts: fresh(puts), dels: [], rev: 10 }));
  const deltaOverExisting = time(
    runs,
    () => refill(store.fragments, fresh(fragments)),
    () => applyDelta({ puts, dels: [], rev: 11 }),
  );

  refill(store.fragments, fresh(fragments));
  const save = time(runs, () => {}, () => saveSnapshot(12));
  const text = LocalStore.get(snapshotKey()) ?? "";
  // The two halves of a save: our serialisation and the platform's storage write.
  const parsed = JSON.parse(text);
  const stringify = time(runs, () => {}, () => JSON.stringify(parsed));
  // Chromium skips nothing for an equal value, but vary it anyway as each save does (savedAt).
  const variants = [0, 1, 2, 3].map((i) => text.replace(/"savedAt":"[^"]*"/, `"savedAt":"v${i}"`));
  let write = 0;
  const storageWrite = time(runs, () => {}, () => localStorage.setItem(snapshotKey(), variants[write++ % 4]));
  const hydrate = time(runs, () => store.clear(), () => hydrateSnapshot());
  const storageRead = time(runs, () => {}, () => localStorage.getItem(snapshotKey()));
  const parse = time(runs, () => {}, () => JSON.parse(text));
  setRevision(0, "");

  const search: Record<string, { ms: number; hits: number }> = {};
  for (const q of QUERIES) {
    search[q] = { ms: time(runs * 4, () => {}, () => searchFragments(q)), hits: searchFragments(q).length };
  }
  return {
    runs,
    fragments: fragments.length,
    deltaIntoEmptyMs: deltaIntoEmpty,
    deltaOverExistingMs: deltaOverExisting,
    saveMs: save,
    saveStringifyMs: stringify,
    saveStorageWriteMs: storageWrite,
    hydrateMs: hydrate,
    hydrateStorageReadMs: storageRead,
    hydrateParseMs: parse,
    /** WebKit counts a text with any character past Latin-1 at two bytes per unit. */
    // eslint-disable-next-line no-control-regex -- the range is Latin-1, NUL included
    snapshotWebKitBytes: /[^\u0000-\u00ff]/.test(text) ? text.length * 2 : text.length,
    snapshotUnits: text.length,
    searchMs: search,
    searchMedianMs: median(Object.values(search).map((s) => s.ms)),
    timerResolutionMs: (() => {
      const a = performance.now();
      let b = a;
      while (b === a) b = performance.now();
      return b - a;
    })(),
  };
}

(globalThis as unknown as { runBench: typeof runBench }).runBench = runBench;
