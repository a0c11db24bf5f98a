// A 100 MiB text printed while the Print Output section is open: the row shows its beginning and
// its length, the page goes on answering, and the web view's memory stays near the text's own size.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { descendantsMemory } from "../../bench/processMemory";
import { saveScreenshot, startApp, type RunningApp } from "../lib/app";
import { printedTexts, printOutputOpen, projectText, startWithProject } from "../lib/storedProject";
import { until } from "../lib/until";

let app: RunningApp;
const mib = 1024 * 1024;

beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.dispose();
});

/** "x" 100 times, each "x" made 1,024 twice over: 100 MiB of text, then "after". */
function hugePrint(): string {
  const grow = { find: "x", replace: "x".repeat(1024) };
  return projectText(
    "Huge",
    [
      { id: 1, package: "Utils", schema: "Kestrolune Started" },
      { id: 2, package: "Utils", schema: "String Replace All", defaultValues: { input: "x".repeat(100), ...grow } },
      { id: 3, package: "Utils", schema: "String Replace All", defaultValues: { input: "", ...grow } },
      { id: 4, package: "Utils", schema: "Print", defaultValues: { input: "" } },
      { id: 5, package: "Utils", schema: "Print", defaultValues: { input: "after" } },
    ],
    [
      [1, "exec", 4, "exec"],
      [2, "out", 3, "input"],
      [3, "out", 4, "input"],
      [4, "exec", 5, "exec"],
    ],
  );
}

describe("Print Output with a huge text", () => {
  it("shows the beginning of a 100 MiB text with its length, keeps answering and keeps memory near the text's size", async () => {
    const before = descendantsMemory(app.driverPid).anonymous;
    let peak = before;
    const sampler = setInterval(() => (peak = Math.max(peak, descendantsMemory(app.driverPid).anonymous)), 50);
    let slowestMs = 0;
    try {
      await startWithProject(app, "Huge", hugePrint(), printOutputOpen);
      // "Kestrolune Started" runs five seconds after the start.
      await until(
        async () => {
          const asked = performance.now();
          const texts = await printedTexts(app);
          slowestMs = Math.max(slowestMs, performance.now() - asked);
          return texts;
        },
        (texts) => texts.includes("after"),
        "the print after the huge one",
        60_000,
      );
    } finally {
      clearInterval(sampler);
    }
    const row = await app.session.execute<{ text: string; note: string; copy: boolean }>(
      `const row = document.querySelectorAll('[data-print-entry]')[1];
       return { text: row.querySelector('.truncate').textContent, note: row.querySelector('[data-print-length]').textContent,
                copy: row.querySelector('button[title="Copy whole text"]') !== null };`,
    );
    expect(row).toEqual({ text: "x".repeat(1_000), note: "1,000 of 104,857,600 characters", copy: true });
    // At the panel's default (and narrowest) width the note and Copy do not fit beside the time:
    // the header stays one line (its text was cut under the next row when it wrapped), the
    // counts are whole with nothing drawn over them, and Copy stays inside the row. The time is
    // set to a two-digit hour, the widest this clock gives whatever the hour of the run, then to
    // a longer local form, which alone gives way.
    const layouts = await app.session.execute<Record<string, number | boolean>[]>(
      `const row = document.querySelectorAll('[data-print-entry]')[1];
       const header = row.firstElementChild;
       const time = header.firstElementChild;
       const textWidth = (element) => { const range = document.createRange(); range.selectNodeContents(element);
                                        return range.getBoundingClientRect().width; };
       const note = row.querySelector('[data-print-length]');
       // The counts, "1,000 of 104,857,600", are the start of the note's first text.
       const counts = document.createRange();
       const text = document.createTreeWalker(note, NodeFilter.SHOW_TEXT).nextNode();
       counts.setStart(text, 0);
       counts.setEnd(text, '1,000 of 104,857,600'.length);
       return [new Date(2026, 0, 1, 10, 58, 58).toLocaleTimeString(), '10:58:58 a. m.'].map((shown) => {
         time.textContent = shown;
         const countRects = counts.getClientRects();
         const copy = row.querySelector('button[title="Copy whole text"]').getBoundingClientRect();
         return { panelWidth: document.querySelector('[data-panel="Project"]').getBoundingClientRect().width,
                  headerLines: Math.round(header.getBoundingClientRect().height / parseFloat(getComputedStyle(header).lineHeight)),
                  overflows: row.scrollHeight > row.clientHeight,
                  // The box against its text's own width: scrollWidth rounds away a cut of a pixel.
                  timeWhole: time.getBoundingClientRect().width >= textWidth(time) - 0.01,
                  countsWhole: countRects.length === 1 && countRects[0].left >= time.getBoundingClientRect().right
                    && countRects[0].right <= copy.left,
                  copyInside: copy.right <= row.getBoundingClientRect().right };
       });`,
    );
    const fits = { panelWidth: 250, headerLines: 1, overflows: false, countsWhole: true, copyInside: true };
    expect(layouts).toEqual([
      { ...fits, timeWhole: true },
      { ...fits, timeWhole: false },
    ]);
    await saveScreenshot(app.session, "print-output-huge");
    const grownMiB = Math.round((peak - before) / mib);
    console.info(`memory of the app's processes grew by ${grownMiB} MiB at most; slowest answer ${Math.round(slowestMs)} ms`);
    // The text itself is 100 MiB; the issue saw 4.7 to 8.3 GB with the whole text in one row.
    expect(grownMiB).toBeLessThan(1_024);
  }, 120_000);
});
