// In-page part of the capture benchmark: the paste conversion and cleaner on a large pasted
// document, and the composer's recount per keystroke in a long note.
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import article from "../../tests/fixtures/clipboard/chromium-article.html?raw";
import office from "../../tests/fixtures/clipboard/chromium-office-doc.html?raw";
import { Composer } from "../../ui/shared/composer/Composer";
import { htmlToFragmentText } from "../../ui/shared/paste/fragment-text";
import { sanitizePastedHtml } from "../../ui/shared/paste/clean-html";

const DOCUMENT_BYTES = 200 * 1024;
const NOTE_CHARS = 5000;

function median(samples: number[]): number {
  const s = [...samples].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

/** Median over `runs` samples; each sample averages `batch` calls, for work below the timer step. */
function timeEach(runs: number, work: () => void, batch = 1): number {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    for (let j = 0; j < batch; j++) work();
    samples.push((performance.now() - start) / batch);
  }
  return median(samples);
}

const BATCH = 20;

/** Real clipboard HTML from Chromium (inline styles on every element), repeated to the size. */
function pastedDocument(): string {
  let html = "";
  while (new Blob([html]).size < DOCUMENT_BYTES) html += article + office;
  return html;
}

/** A 5,000-character note with headings, lists and emphasis, as the editor holds it. */
function longNote(): string {
  const block =
    "<h3>周计划</h3><div>周一和<b>王总</b>讨论<i>预算</i>，会后整理纪要。</div>" +
    "<ul><li>买猫粮和牛奶</li><li>读完第三章</li></ul><div>晚上跑步五公里，记得带耳机。</div>";
  let html = "";
  const probe = document.createElement("div");
  while ((probe.textContent ?? "").length < NOTE_CHARS) {
    html += block;
    probe.innerHTML = html;
  }
  return html;
}

async function recountPerKeystroke(runs: number): Promise<{ recountMs: number; keystrokeMs: number; chars: number }> {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  flushSync(() => root.render(<Composer onSend={() => {}} />));
  const editor = host.querySelector<HTMLElement>("[contenteditable]")!;
  editor.innerHTML = longNote();
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(editor);
  range.collapse(false);
  getSelection()!.removeAllRanges();
  getSelection()!.addRange(range);
  const chars = (editor.textContent ?? "").length;
  // What the composer does on each input event, alone (the browser's own edit excluded).
  const recountMs = timeEach(runs, () => editor.dispatchEvent(new InputEvent("input", { bubbles: true })), BATCH);
  // A whole keystroke: the edit, the input event, the recount.
  const keystrokeMs = timeEach(runs, () => document.execCommand("insertText", false, "字"), BATCH);
  root.unmount();
  host.remove();
  return { recountMs, keystrokeMs, chars };
}

declare global {
  var runCaptureBench: (runs: number) => Promise<Record<string, number>>;
}

globalThis.runCaptureBench = async (runs) => {
  const doc = pastedDocument();
  // One untimed pass each, so the figures are not those of a cold parser.
  htmlToFragmentText(doc);
  sanitizePastedHtml(doc);
  const conversionMs = timeEach(runs, () => htmlToFragmentText(doc));
  const sanitiseMs = timeEach(runs, () => sanitizePastedHtml(doc));
  const storedChars = htmlToFragmentText(sanitizePastedHtml(doc)).length;
  const recount = await recountPerKeystroke(runs);
  return {
    runs,
    documentBytes: new Blob([doc]).size,
    storedChars,
    conversionMs,
    sanitiseMs,
    ...recount,
    timerStepMs: timerStep(),
  };
};

function timerStep(): number {
  let smallest = Infinity;
  for (let i = 0; i < 200; i++) {
    const a = performance.now();
    let b = performance.now();
    while (b === a) b = performance.now();
    smallest = Math.min(smallest, b - a);
  }
  return smallest;
}
