// The page's search over a whole application: the folder is opened and
// decoded once, then each query is typed RUNS times, and the medians of the
// time to the first hit on screen and to the search's end are printed.
//
//   node bench/search-bench.mjs APP_FOLDER PAGE.html [RUNS]
//
// The application is the batch benchmark's: build-bench/bench/make_bench_tree
// APP 2000 writes 2,000 compiled programs of 1 to 20 KiB. A query's time runs
// from the input event that holds the whole query to the first animation
// frame at which a hit is in the page (its first results shown), and to the
// search's end (body[data-search=done]).
import path from "node:path";
import { median, openBenchPage } from "./bench-browser.mjs";

const [folder, pagePath, runsText = "7"] = process.argv.slice(2);
if (!folder || !pagePath) {
  console.error("usage: node bench/search-bench.mjs APP_FOLDER PAGE.html [RUNS]");
  process.exit(2);
}
const runs = Number(runsText);
const { browser, page } = await openBenchPage(pagePath, { viewport: { width: 1280, height: 800 } });
await page.setInputFiles("#folder", path.resolve(folder));
await page.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 600_000 });
console.log(`opened: ${await page.textContent("#summary .summary-run")}`);

// A word on most lines, one on some, a rare one, and one that is nowhere.
for (const [query, wholeWord] of [["customer", false], ["invdate", false], ["custno", true], ["no such text", false]]) {
  const first = [];
  const whole = [];
  for (let i = 0; i < runs; ++i) {
    const [toFirst, toEnd] = await page.evaluate(
      async ([text, word]) => {
        const field = document.getElementById("search");
        document.getElementById("search-word").checked = word;
        field.value = "";
        field.dispatchEvent(new Event("input", { bubbles: true }));
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const started = performance.now();
        field.value = text;
        field.dispatchEvent(new Event("input", { bubbles: true }));
        let shown = NaN;
        await new Promise((resolve) => {
          const look = () => {
            if (Number.isNaN(shown) && document.querySelector("[data-hit-file]")) shown = performance.now() - started;
            if (document.body.dataset.search === "done") resolve();
            else requestAnimationFrame(look);
          };
          requestAnimationFrame(look);
        });
        return [shown, performance.now() - started];
      },
      [query, wholeWord],
    );
    first.push(toFirst);
    whole.push(toEnd);
  }
  const status = await page.textContent("#search-status");
  const shownFirst = first.every(Number.isNaN) ? "no hit" : `${median(first).toFixed(1)} ms`;
  console.log(`${JSON.stringify(query)}${wholeWord ? " (whole word)" : ""}: first results ${shownFirst}, search done ${median(whole).toFixed(0)} ms  (${status})`);
}
await browser.close();
