// Wide stream in headless Chromium: start → painted with 2,000 fragments from
// the snapshot, re-render after a delta of 50, and scrolling a day of 500 cards.
// Usage: node bench/views/stream.mjs [page build dir …] (default build/ui-web);
// with several builds the runs alternate between them, so they share the load.
import { makeDelta, makeFragments } from "./fixtures.mjs";
import { median, pct, startHarness } from "./page.mjs";

const RUNS = Number(process.env.RUNS ?? 9);
const dists = process.argv.length > 2 ? process.argv.slice(2) : ["build/ui-web"];

// The same start with a single fragment, interleaved with the real runs: what a
// loaded machine and the platform's first layout (font set-up) cost by themselves.
const oneFragment = makeFragments(1, 1);
const fragments2000 = makeFragments(2000, 40);
const delta = makeDelta(fragments2000);
const busyDay = makeFragments(500, 500);

async function oneRun({ openStream }, figures) {
  {
    const { context, marks } = await openStream(oneFragment);
    const m = await marks();
    figures.baseline.push(m.painted - m.storeReady);
    await context.close();
  }
  const { context, page, marks, waitForMark } = await openStream(fragments2000, { delta });
  const m = await marks();
  if (process.env.DETAIL) console.log(JSON.stringify(m));
  figures.start.push(m.painted);
  figures.afterStore.push(m.painted - m.storeReady);
  // The delta comes to a settled page: the start's later frames are not part of its figure.
  await page.evaluate(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 2000 })));
  await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
  const d = await waitForMark("deltaPainted");
  figures.rerender.push(d.deltaPainted - d.deltaParsed);
  // The snapshot rewrite must still happen soon, just off the paint path.
  figures.saved.push((await waitForMark("snapshotSaved")).snapshotSaved - d.deltaParsed);
  await context.close();
}

// A single day of 500 cards, scrolled at 40 px a frame.
async function scrollBusyDay({ openStream }) {
  const { context, page } = await openStream(busyDay);
  const frames = await page.evaluate(async () => {
    const scroller = document.querySelector("[data-scroll=content]");
    const gaps = [];
    let last = performance.now();
    for (let i = 0; i < 240; i++) {
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      gaps.push(now - last);
      last = now;
      scroller.scrollTop += 40;
    }
    return gaps.slice(5);
  });
  await context.close();
  return frames;
}

const variants = [];
for (const dist of dists) variants.push({ dist, harness: await startHarness(dist), figures: { baseline: [], start: [], afterStore: [], rerender: [], saved: [] } });
for (let run = 0; run < RUNS; run++) for (const v of variants) await oneRun(v.harness, v.figures);

const ms = (x) => x.toFixed(1) + " ms";
console.log(`runs: ${RUNS}, 2000 fragments over 50 days`);
for (const { dist, harness, figures } of variants) {
  const { baseline, start, afterStore, rerender, saved } = figures;
  const frames = await scrollBusyDay(harness);
  if (variants.length > 1) console.log(`\n${dist}`);
  console.log(`page start → wide stream painted      median ${ms(median(start))}  (min ${ms(Math.min(...start))}, max ${ms(Math.max(...start))})`);
  console.log(`data in store → painted               median ${ms(median(afterStore))}  (target ≤ 100 ms)`);
  console.log(`  the same with 1 fragment (baseline)  median ${ms(median(baseline))}; 2000 fragments add ${ms(median(afterStore) - median(baseline))}`);
  console.log(`delta of 50 parsed → painted          median ${ms(median(rerender))}  (target ≤ 30 ms)`);
  console.log(`  snapshot rewritten after the delta    median ${ms(median(saved))}`);
  console.log(`day of 500 cards, scroll frame time   median ${ms(median(frames))}, p95 ${ms(pct(frames, 0.95))}, frames over 50 ms: ${frames.filter((g) => g > 50).length}/${frames.length}`);
  await harness.close();
}
