// The page against the native command on one large compiled file, in the
// same run: the file is decoded RUNS times by each, in turn, and the medians
// and their ratio are printed.
//
//   node bench/page-bench.mjs FILE.fox NATIVE_KELDRAVE PAGE.html [RUNS]
//
// The page's time runs from handing it the file to every view being ready
// (its data-state "done"): reading the file, decoding it in the worker and
// bringing the source back to the page. The command's time is its whole
// process with -j 1, writing the source to a file. The map's time, printed
// beside them, runs from asking for the map view to the map being made.
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { median, openBenchPage } from "./bench-browser.mjs";

const [file, nativeBinary, pagePath, runsText = "5"] = process.argv.slice(2);
if (!file || !nativeBinary || !pagePath) {
  console.error("usage: node bench/page-bench.mjs FILE.fox NATIVE_KELDRAVE PAGE.html [RUNS]");
  process.exit(2);
}
const runs = Number(runsText);
const scratch = mkdtempSync(path.join(tmpdir(), "keldrave-page-bench-"));
const { browser, page } = await openBenchPage(pagePath);

const pageSeconds = [];
const nativeSeconds = [];
const mapSeconds = [];
for (let i = 0; i < runs; ++i) {
  const started = await page.evaluate(() => performance.now());
  await page.setInputFiles("#files", file);
  await page.waitForFunction(() => document.body.dataset.state === "done", null, { timeout: 600_000 });
  pageSeconds.push(((await page.evaluate(() => performance.now())) - started) / 1000);
  const asked = await page.evaluate(() => performance.now());
  await page.click("#tab-map");
  await page.waitForFunction(() => document.body.dataset.map === "made", null, { timeout: 600_000 });
  mapSeconds.push(((await page.evaluate(() => performance.now())) - asked) / 1000);
  await page.click("#tab-source");

  const t0 = process.hrtime.bigint();
  const run = spawnSync(nativeBinary, ["-j", "1", file, path.join(scratch, "out.prg")], { stdio: "ignore" });
  nativeSeconds.push(Number(process.hrtime.bigint() - t0) / 1e9);
  if (run.status !== 0) throw new Error(`the command ended with ${run.status}`);
}
const summary = await page.textContent("#summary");
await browser.close();
rmSync(scratch, { recursive: true, force: true });

const p = median(pageSeconds);
const n = median(nativeSeconds);
console.log(`page:   median ${p.toFixed(3)} s  (runs ${pageSeconds.map((s) => s.toFixed(3)).join(" ")})`);
console.log(`native: median ${n.toFixed(3)} s  (runs ${nativeSeconds.map((s) => s.toFixed(3)).join(" ")})  -j 1`);
console.log(`ratio page/native: ${(p / n).toFixed(2)}`);
console.log(`map:    median ${median(mapSeconds).toFixed(3)} s  (runs ${mapSeconds.map((s) => s.toFixed(3)).join(" ")})  after the decode`);
console.log(`page summary: ${summary}`);
