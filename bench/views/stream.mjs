// Wide stream in headless Chromium: start → painted with 2,000 fragments from
// the snapshot, re-render after a delta of 50, and scrolling a day of 500 cards.
// Usage: node bench/views/stream.mjs [page build dir …] (default build/ui-web);
// with several builds the runs alternate between them, so they share the load.
import { makeDelta, makeFragments } from "./fixtures.mjs";
import { median, pct, startHarness } from "./page.mjs";

const RUNS = Number(process.env.RUNS ?? 9);
const dists = process.argv.length > 2 ? process.argv.slice(2) : ["build/ui-web"];

// The same start with a single fragment, and its one fragment changed by a
// delta, interleaved with the real runs: what a loaded machine, the platform's
// first layout (font set-up) and a frame cost by themselves.
const oneFragment = makeFragments(1, 1);
const oneDelta = makeDelta(oneFragment, 1);
const fragments2000 = makeFragments(2000, 40);
const delta = makeDelta(fragments2000);
const busyDay = makeFragments(500, 500);

// Waits for the page to settle, then asks for the sync whose answer is the delta:
// the start's later frames are not part of the figure. Returns parsed → painted.
async function rerender(page, waitForMark) {
  await page.evaluate(() => new Promise((resolve) => requestIdleCallback(resolve, { timeout: 2000 })));
  await page.evaluate(() => window.dispatchEvent(new Event("qlet:sync-now")));
  const d = await waitForMark("deltaPainted");
  return d.deltaPainted - d.deltaParsed;
}

async function oneRun({ openStream }, figures) {
  {
    const { context, page, marks, waitForMark } = await openStream(oneFragment, { delta: oneDelta });
    const m = await marks();
    figures.baseline.push(m.painted - m.storeReady);
    figures.rerenderBaseline.push(await rerender(page, waitForMark));
    await context.close();
  }
  const { context, page, marks, waitForMark } = await openStream(fragments2000, { delta });
  const m = await marks();
  if (process.env.DETAIL) console.log(JSON.stringify(m));
  figures.start.push(m.painted);
  figures.afterStore.push(m.painted - m.storeReady);
  figures.rerender.push(await rerender(page, waitForMark));
  // The snapshot rewrite must still happen soon, just off the paint path.
  const after = await waitForMark("snapshotSaved");
  figures.saved.push(after.snapshotSaved - after.deltaParsed);
  figures.allDrawn.push((after.deltaLastCommitted ?? after.deltaCommitted) - after.deltaParsed);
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
for (const dist of dists) variants.push({ dist, harness: await startHarness(dist), figures: { baseline: [], start: [], afterStore: [], rerender: [], rerenderBaseline: [], saved: [], allDrawn: [] } });
for (let run = 0; run < RUNS; run++) for (const v of variants) await oneRun(v.harness, v.figures);

const ms = (x) => x.toFixed(1) + " ms";
// Each run against its own baseline, which shared the moment's load with it.
const ratios = (xs, anchors) => {
  const r = xs.map((x, i) => x / anchors[i]);
  return `ratio per run ${median(r).toFixed(2)}× (${Math.min(...r).toFixed(2)}–${Math.max(...r).toFixed(2)})`;
};
console.log(`runs: ${RUNS}, 2000 fragments over 50 days`);
for (const { dist, harness, figures } of variants) {
  const { baseline, start, afterStore, rerender, rerenderBaseline, saved, allDrawn } = figures;
  const frames = await scrollBusyDay(harness);
  if (variants.length > 1) console.log(`\n${dist}`);
  console.log(`page start → wide stream painted      median ${ms(median(start))}  (min ${ms(Math.min(...start))}, max ${ms(Math.max(...start))})`);
  console.log(`data in store → painted               median ${ms(median(afterStore))}  (min ${ms(Math.min(...afterStore))}, max ${ms(Math.max(...afterStore))}; target ≤ 100 ms)`);
  console.log(`  the same with 1 fragment (baseline)  median ${ms(median(baseline))}; 2000 fragments add ${ms(median(afterStore) - median(baseline))}, ${ratios(afterStore, baseline)}`);
  console.log(`delta of 50 parsed → painted          median ${ms(median(rerender))}  (min ${ms(Math.min(...rerender))}, max ${ms(Math.max(...rerender))}; target ≤ 30 ms)`);
  console.log(`  delta of 1 over 1 fragment (baseline) median ${ms(median(rerenderBaseline))}; 2000 fragments and 50 changes add ${ms(median(rerender) - median(rerenderBaseline))}, ${ratios(rerender, rerenderBaseline)}`);
  console.log(`  all changed cards drawn (committed)  median ${ms(median(allDrawn))}  (min ${ms(Math.min(...allDrawn))}, max ${ms(Math.max(...allDrawn))})`);
  console.log(`  snapshot rewritten after the delta    median ${ms(median(saved))}`);
  console.log(`day of 500 cards, scroll frame time   median ${ms(median(frames))}, p95 ${ms(pct(frames, 0.95))}, frames over 50 ms: ${frames.filter((g) => g > 50).length}/${frames.length}`);
  await harness.close();
}
