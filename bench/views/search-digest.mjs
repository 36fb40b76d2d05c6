// The narrow search palette over 20,000 fragments, per keystroke, and the
// digest screen's first paint and frame times with the animated mood cover.
// Usage: node bench/views/search-digest.mjs [page build dir] (default build/ui-web).
import { makeFragments } from "./fixtures.mjs";
import { median, pct, startHarness } from "./page.mjs";

const RUNS = Number(process.env.RUNS ?? 5);
const dist = process.argv[2] ?? "build/ui-web";
const harness = await startHarness(dist);
const NARROW = { width: 390, height: 844 };

// The narrow shell refreshes in full at start: the bench answers with the big collection.
function fullRefresh(fragments) {
  const answers = { "/api/fragments": fragments, "/api/insights": { enabled: false, items: [] }, "/api/usage": {} };
  for (const name of ["topics", "folders", "entities", "digests", "memos"]) answers["/api/" + name] = [];
  return answers;
}

// Per keystroke: from the input event to the committed list, and to the painted frame.
// The fragments arrive with the shell's full refresh; the bench waits until the palette finds them.
async function typeInPalette(list) {
  // The last one carries a word no other has, so the bench can tell when the refresh is in.
  const fragments = [...list.slice(0, -1), { ...list.at(-1), content: list.at(-1).content + " 终点" }];
  const { context, page } = await harness.openStream(fragments.slice(0, 1), { viewport: NARROW, answers: fullRefresh(fragments) });
  await page.getByRole("button", { name: "检索" }).click();
  const input = page.getByRole("dialog", { name: "检索" }).getByRole("textbox", { name: "搜索" });
  await input.waitFor();
  // The full refresh has landed once the last fragment can be found.
  await input.fill("终点");
  await page.waitForFunction((id) => document.querySelector(`[data-testid=palette-list] [data-frag-id="${id}"]`), fragments.at(-1).id, { timeout: 60000 });
  await input.fill("");
  await page.evaluate(() => {
    // React renders a keystroke's update before the event loop's next task, so a
    // task queued at the input event runs once the list is committed.
    window.__keys = [];
    window.addEventListener(
      "input",
      () => {
        const start = performance.now();
        setTimeout(() => {
          const commit = performance.now() - start;
          requestAnimationFrame(() => setTimeout(() => window.__keys.push({ commit, paint: performance.now() - start }), 0));
        }, 0);
      },
      true,
    );
  });
  let expected = 0;
  for (let round = 0; round < 3; round++) {
    for (const ch of ["预", "算", "要", "砍"]) {
      await input.press("End");
      await page.keyboard.insertText(ch);
      expected++;
      await page.waitForFunction((n) => window.__keys.length >= n, expected);
    }
    for (let i = 0; i < 4; i++) {
      await input.press("Backspace");
      expected++;
      await page.waitForFunction((n) => window.__keys.length >= n, expected);
    }
  }
  const keys = await page.evaluate(() => window.__keys);
  await context.close();
  return keys;
}

const digest = {
  id: "dg-bench",
  periodStart: "2026-12-14",
  periodEnd: "2026-12-20",
  statsSummary: { total: 42, byCategory: { 工作: 20, 生活: 12 }, freshCount: 3 },
  moodCoord: { v: 0.8, a: 0.8, confidence: 1 },
  unsubscribeActionId: "",
  entries: [1, 2, 3].map((i) => ({
    id: "e" + i,
    title: `第 ${i} 条`,
    body: "最近的几条：排期；预算；周会。",
    sourceFragIds: ["f1", "f2"],
    responseOptions: ["有用", "下周继续", "不太对"],
    currentResponse: "",
    consumed: false,
  })),
};

// From the click on 每周回礼 to the painted cover, then 5 s of frames.
async function digestFrames(reduced) {
  const { context, page } = await harness.openStream(makeFragments(200, 40), { snapshot: { digest } });
  if (reduced) await page.emulateMedia({ reducedMotion: "reduce" });
  const result = await page.evaluate(async () => {
    const button = [...document.querySelectorAll("nav button")].find((b) => b.textContent.startsWith("每周回礼"));
    const start = performance.now();
    button.click();
    await new Promise((resolve) => {
      const check = () => (document.querySelector("[data-testid=weather-cover]") ? resolve() : requestAnimationFrame(check));
      check();
    });
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const painted = performance.now() - start;
    const gaps = [];
    let last = performance.now();
    const end = last + 5000;
    while (last < end) {
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      gaps.push(now - last);
      last = now;
    }
    return { painted, gaps: gaps.slice(2) };
  });
  await context.close();
  return result;
}

const big = makeFragments(20000, 400);
const figures = { big: [], one: [], painted: [], animated: [], still: [] };
for (let run = 0; run < RUNS; run++) {
  figures.one.push(...(await typeInPalette(makeFragments(1, 1))));
  figures.big.push(...(await typeInPalette(big)));
  const animated = await digestFrames(false);
  figures.painted.push(animated.painted);
  figures.animated.push(...animated.gaps);
  figures.still.push(...(await digestFrames(true)).gaps);
}
await harness.close();

const ms = (x) => x.toFixed(1) + " ms";
const line = (label, xs) => `${label} median ${ms(median(xs))}, p95 ${ms(pct(xs, 0.95))}`;
console.log(`runs: ${RUNS}; palette: 24 keystrokes a run; digest: 5 s of frames a run`);
console.log(line("palette, 20,000 fragments: input → list committed ", figures.big.map((k) => k.commit)) + "  (target ≤ 4 ms)");
console.log(line("  the same with 1 fragment (anchor)               ", figures.one.map((k) => k.commit)));
console.log(line("palette, 20,000 fragments: input → painted        ", figures.big.map((k) => k.paint)));
console.log(line("  the same with 1 fragment (anchor)               ", figures.one.map((k) => k.paint)));
console.log(line("digest: click → cover painted                    ", figures.painted));
const over = (xs) => xs.filter((g) => g > 25).length;
console.log(line("digest, animated cover: frame time               ", figures.animated) + `, frames over 25 ms: ${over(figures.animated)}/${figures.animated.length}`);
console.log(line("  the same cover, reduced motion (anchor)         ", figures.still) + `, frames over 25 ms: ${over(figures.still)}/${figures.still.length}`);
