// What the page's benchmarks share: the system's Chromium with the page
// opened and ready, and the median of a list of times.
import { existsSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

export const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// Chromium (CHROMIUM, else the first on PATH) with the page at PAGE?epoch=0,
// once it says it is ready.
export async function openBenchPage(pagePath, pageOptions = {}) {
  const executablePath =
    process.env.CHROMIUM ??
    (process.env.PATH ?? "").split(path.delimiter).map((d) => path.join(d, "chromium")).find((p) => existsSync(p));
  const browser = await chromium.launch({
    executablePath,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const page = await browser.newPage(pageOptions);
  await page.goto(pathToFileURL(path.resolve(pagePath)).href + "?epoch=0");
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  return { browser, page };
}
