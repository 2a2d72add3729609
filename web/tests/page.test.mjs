// The page in a real browser (the system's Chromium, driven by
// playwright-core), against the native command built from the same checkout.
//
//   node --test tests/        from web/, after the native build (build/) and
//                             the page's build (build-web/keldrave.html)
//
// KELDRAVE_PAGE, KELDRAVE_NATIVE, KELDRAVE_FIXTURES (make_page_fixtures),
// KELDRAVE_CORPUS and CHROMIUM override where those are found.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { inflateSync } from "node:zlib";
import { chromium } from "playwright-core";
import { unzipSync } from "fflate";

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, "..", "..");
const PAGE = process.env.KELDRAVE_PAGE ?? path.join(top, "build-web", "keldrave.html");
const NATIVE = process.env.KELDRAVE_NATIVE ?? path.join(top, "build", "keldrave");
const FIXTURES = process.env.KELDRAVE_FIXTURES ?? path.join(top, "build", "make_page_fixtures");
// The shared corpus lies beside the checkout, or where KELDRAVE_CORPUS says.
const CORPUS = [process.env.KELDRAVE_CORPUS, path.join(top, "..", "shared", "corpus")].find((dir) => dir && existsSync(dir));

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH; set CHROMIUM");
}

// Every request the page makes is seen here; none may go anywhere but the
// page itself and the worker made from the page's own text (a blob: URL).
let browser;
const scratch = mkdtempSync(path.join(tmpdir(), "keldrave-page-"));

before(async () => {
  browser = await chromium.launch({
    executablePath: findChromium(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});
after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

async function openPage(query = "?epoch=0", options = {}) {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  const page = await context.newPage();
  const url = pathToFileURL(PAGE).href + query;
  const requests = [];
  const errors = [];
  await context.route("**/*", (route) => {
    const asked = route.request().url();
    if (asked === url) return route.continue();
    requests.push(asked);
    return route.abort();
  });
  page.on("request", (r) => {
    if (r.url() !== url && !r.url().startsWith("blob:")) requests.push(r.url());
  });
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.state === "ready");
  return { page, context, requests, errors };
}

async function waitDone(page, timeout = 120_000) {
  await page.waitForFunction(() => document.body.dataset.state === "done", null, { timeout });
}

async function rows(page) {
  return page.$$eval("[data-file]", (list) => list.map((li) => [li.dataset.file, li.dataset.status]));
}

// Opens the map view, which makes the map.
async function makeMap(page) {
  await page.click("#tab-map");
  await page.waitForFunction(() => document.body.dataset.map === "made", null, { timeout: 120_000 });
}

async function downloadAll(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-all")]);
  return unzipSync(new Uint8Array(readFileSync(await download.path())));
}

// The command's run on one file, as `keldrave INPUT OUTPUT` from `cwd`.
function native(cwd, input, output) {
  const run = spawnSync(NATIVE, [input, output], {
    cwd,
    env: { ...process.env, SOURCE_DATE_EPOCH: "0" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const made = path.join(cwd, output);
  const console_ = run.stdout.toString("latin1");
  return {
    status: run.status !== 0 ? "failed" : /Warning - /.test(console_) ? "warning" : "complete",
    source: existsSync(made) ? new Uint8Array(readFileSync(made)) : null,
    console: run.stdout,
  };
}

function sourceName(p) {
  const dot = p.lastIndexOf(".");
  const ext = p.slice(dot + 1);
  return p.slice(0, dot) + (!/[a-z]/.test(ext) && /[A-Z]/.test(ext) ? ".PRG" : ".prg");
}

function filesUnder(dir, prefix = "") {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) found.push(...filesUnder(full, `${prefix}${name}/`));
    else found.push(`${prefix}${name}`);
  }
  return found;
}

// A screenshot that is not one colour: its pixel rows, inflated, hold many
// byte values.
function notBlank(png) {
  const idat = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    const type = png.toString("latin1", at + 4, at + 8);
    if (type === "IDAT") idat.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const pixels = inflateSync(Buffer.concat(idat));
  const seen = new Set();
  for (let i = 0; i < pixels.length && seen.size < 64; i += 7) seen.add(pixels[i]);
  return seen.size >= 16;
}

function makeApplication() {
  const dir = mkdtempSync(path.join(scratch, "fixtures-"));
  execFileSync(FIXTURES, [dir]);
  return dir;
}

describe("the shared corpus", { skip: CORPUS ? false : "no corpus found (KELDRAVE_CORPUS)" }, () => {
  // Both builds of the module: with vector instructions and without.
  for (const [module, query] of [["simd", "?epoch=0"], ["plain", "?epoch=0&simd=0"]]) {
    test(`gives, file for file, the command's status and source, and the zip holds exactly the command's files (${module} module)`, async () => {
      const dir = mkdtempSync(path.join(scratch, "corpus-"));
      cpSync(CORPUS, path.join(dir, "corpus"), { recursive: true, filter: (p) => !/\.(prg|stdout|status)$/.test(p) });
      const inputs = filesUnder(path.join(dir, "corpus"), "corpus/").filter((p) => /\.fox$/i.test(p));
      assert.ok(inputs.length > 100, "the corpus holds its samples");
      const { page, context, requests, errors } = await openPage(query);
      assert.equal(await page.evaluate(() => document.body.dataset.module), module);
      await page.setInputFiles("#folder", path.join(dir, "corpus"));
      await waitDone(page);
      const want = new Map(inputs.map((p) => [p, native(dir, p, sourceName(p))]));
      const got = await rows(page);
      assert.deepEqual(got.map(([p]) => p).sort(), [...want.keys()].sort(), "every .fox file, and nothing else");
      for (const [p, status] of got) assert.equal(status, want.get(p).status, `${p}: status`);
      const before = await downloadAll(page);
      assert.ok(!before["keldrave-map.json"], "no map's files before the map was made");
      await makeMap(page);
      const zip = await downloadAll(page);
      const madeByCommand = [...want].filter(([, w]) => w.source !== null).map(([p]) => sourceName(p));
      const mapFiles = ["keldrave-map.dot", "keldrave-map.json", "keldrave-map.txt"];
      const sources = Object.keys(zip).filter((name) => !mapFiles.includes(name));
      assert.deepEqual(sources.sort(), madeByCommand.sort(), "the zip's entries");
      // The map of the whole corpus, as batch mode writes it with the opened
      // folder as OUTDIR (and so with the page's names).
      spawnSync(NATIVE, ["--map", "-o", "corpus", "corpus"], { cwd: dir, env: { ...process.env, SOURCE_DATE_EPOCH: "0" } });
      for (const name of mapFiles) {
        assert.ok(Buffer.from(zip[name]).equals(readFileSync(path.join(dir, "corpus", name))), `${name}: the command's bytes`);
      }
      for (const [p, w] of want) {
        if (w.source === null) continue;
        assert.ok(Buffer.from(zip[sourceName(p)]).equals(Buffer.from(w.source)), `${sourceName(p)}: bytes`);
      }
      // The transcript view shows the command's console, line for line.
      const first = inputs.find((p) => want.get(p).status === "complete");
      await page.click(`[data-file="${first}"] button`);
      await page.click("#tab-transcript");
      await page.waitForSelector("#view .line .ln");
      const shown = await page.$$eval("#view .line", (l) => l.map((x) => x.textContent.slice(x.querySelector(".ln").textContent.length)).join(""));
      assert.equal(shown, want.get(first).console.toString("latin1").replace(/\r/g, ""));
      assert.deepEqual(requests, []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe("a small application", () => {
  let app;
  before(() => {
    app = makeApplication();
  });

  test("opened as a folder: statuses, messages, the summary line and a zip laid out as batch mode lays out OUTDIR", async () => {
    const { page, context, requests, errors } = await openPage();
    await page.setInputFiles("#folder", path.join(app, "app"));
    await waitDone(page);
    assert.deepEqual(await rows(page), [
      ["app/BROKEN.FOX", "failed"],
      ["app/MAIN.FOX", "complete"],
      ["app/MENU.FOX", "complete"],
      ["app/sub/lower.fox", "complete"],
    ]);
    assert.match(await page.textContent("#summary"), /^4 files: 3 complete, 0 with warnings, 1 failed, in \d+\.\d\d s$/);
    assert.match(await page.textContent('[data-file="app/BROKEN.FOX"]'), /Unexpected end of file/);
    const zip = await downloadAll(page);
    for (const p of ["app/MAIN.FOX", "app/MENU.FOX", "app/sub/lower.fox", "app/BROKEN.FOX"]) {
      const want = native(app, p, sourceName(p));
      assert.ok(Buffer.from(zip[sourceName(p)]).equals(Buffer.from(want.source)), `${p}: the command's bytes`);
    }
    const header = Buffer.from(zip["app/MAIN.PRG"]).toString("latin1").split("\n").slice(0, 3);
    assert.deepEqual(header, ["*", "*   app/MAIN.PRG", "*   Formatted from app/MAIN.FOX by Keldrave - Thu Jan 01 00:00:00 1970"]);
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("a damaged file: its status and message, and its salvaged source on demand", async () => {
    const { page, context } = await openPage();
    await page.setInputFiles("#files", path.join(app, "app", "BROKEN.FOX"));
    await waitDone(page);
    assert.deepEqual(await rows(page), [["BROKEN.FOX", "failed"]]);
    await page.click('[data-file="BROKEN.FOX"] button');
    assert.match(await page.textContent("#view .status"), /^failed {2}BROKEN\.FOX {2}Unexpected end of file$/);
    await page.click("#tab-salvage");
    await page.click("#make-salvage");
    await page.waitForSelector("#salvage-message");
    const want = spawnSync(NATIVE, ["--salvage", "BROKEN.FOX", "BROKEN.PRG"], {
      cwd: path.join(app, "app"),
      env: { ...process.env, SOURCE_DATE_EPOCH: "0" },
    });
    assert.equal(want.status, 12);
    const lastMessage = want.stdout.toString("latin1").match(/\.\.\.(Salvaged[^\n]*?)\.?\n/)[1];
    assert.equal(await page.textContent("#salvage-message"), lastMessage);
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#view-actions .download-one")]);
    assert.ok(readFileSync(await download.path()).equals(readFileSync(path.join(app, "app", "BROKEN.PRG"))));
    // Its listing, as `keldrave --list` writes it.
    await page.click("#tab-listing");
    await page.click("#make-listing");
    await page.waitForSelector("#view .line .ln");
    const shown = await page.$$eval("#view .line", (l) => l.map((x) => x.textContent.slice(x.querySelector(".ln").textContent.length)).join(""));
    const listing = spawnSync(NATIVE, ["--list", "BROKEN.FOX"], { cwd: path.join(app, "app") });
    assert.equal(shown, listing.stdout.toString("latin1"));
    await context.close();
  });

  test("strings are shown in the chosen code page, and the saved bytes stay the stored ones", async () => {
    const { page, context } = await openPage();
    await page.setInputFiles("#files", path.join(app, "app", "MAIN.FOX"));
    await waitDone(page);
    await page.click('[data-file="MAIN.FOX"] button');
    await page.waitForSelector("#view .t-str");
    const shown = async () => page.$eval("#view .t-str", (s) => s.textContent);
    // The stored bytes 81 E1 80 9A A5.
    for (const [codePage, text] of [
      ["437", '"Grüße ÇÜÑ"'],
      ["850", '"Grüße ÇÜÑ"'],
      ["852", '"Grüße ÇÜą"'],
      ["866", '"GrБсe АЪе"'],
      ["1252", '"Gr\u0081áe €š¥"'],
    ]) {
      await page.selectOption("#code-page", codePage);
      await page.waitForSelector("#view .t-str");
      assert.equal(await shown(), text, `code page ${codePage}`);
    }
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#view-actions .download-one")]);
    assert.ok(readFileSync(await download.path()).equals(Buffer.from(native(path.join(app, "app"), "MAIN.FOX", "MAIN.PRG").source)));
    await context.close();
  });

  test("the map view: the call graph drawn, and the map's files in the zip as batch mode writes them", async () => {
    const { page, context, errors } = await openPage();
    await page.setInputFiles("#folder", path.join(app, "app"));
    await waitDone(page);
    await makeMap(page);
    await page.waitForSelector("#call-graph svg");
    const graph = (await page.textContent("#call-graph")).toLowerCase();
    for (const name of ["app/main.fox", "menu", "showtotal", "reports"]) assert.ok(graph.includes(name), name);
    const report = await page.$$eval("#view .line", (l) => l.map((x) => x.textContent).join(""));
    assert.match(report, /reports/i, "the report names the missing program");
    const zip = await downloadAll(page);
    // Batch mode with the opened folder as OUTDIR gives the page's names.
    const dir = mkdtempSync(path.join(scratch, "map-"));
    cpSync(path.join(app, "app"), path.join(dir, "app"), { recursive: true });
    const batch = spawnSync(NATIVE, ["--map", "-o", "app", "app"], { cwd: dir, env: { ...process.env, SOURCE_DATE_EPOCH: "0" } });
    assert.equal(batch.status, 12, "one file failed");
    for (const name of ["keldrave-map.json", "keldrave-map.txt", "keldrave-map.dot"]) {
      assert.ok(zip[name], `the zip holds ${name}`);
      assert.ok(Buffer.from(zip[name]).equals(readFileSync(path.join(dir, "app", name))), `${name}: the command's bytes`);
    }
    // The sources at their paths beside the .FOX files, the map's files at
    // the zip's top, where its "source" paths are read from.
    for (const [entry, bytes] of Object.entries(zip)) {
      if (entry.startsWith("keldrave-map.")) continue;
      assert.ok(Buffer.from(bytes).equals(readFileSync(path.join(dir, entry))), `${entry}: as batch mode wrote it`);
    }
    assert.ok(JSON.parse(Buffer.from(zip["keldrave-map.json"]).toString()).programs.every((p) => p.source in zip || p.status === "failed"));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("a screenshot of each view is not blank, in light and in dark, at 200 % zoom", async () => {
    for (const colorScheme of ["light", "dark"]) {
      const { page, context } = await openPage("?epoch=0", { colorScheme, deviceScaleFactor: 2, viewport: { width: 640, height: 480 } });
      await page.setInputFiles("#folder", path.join(app, "app"));
      await waitDone(page);
      await page.click('[data-file="app/MAIN.FOX"] button');
      for (const view of ["source", "transcript", "listing", "salvage", "map"]) {
        await page.click(`#tab-${view}`);
        await page.waitForTimeout(100);
        assert.ok(notBlank(await page.screenshot()), `${colorScheme}: ${view}`);
      }
      await context.close();
    }
  });

  test("files dropped on the page are opened, other files left out", async () => {
    const { page, context } = await openPage();
    const files = ["MAIN.FOX", "MENU.FOX", "notes.txt"].map((name) => [name, [...readFileSync(path.join(app, "app", name))]]);
    await page.evaluate((list) => {
      const dropped = new DataTransfer();
      for (const [name, bytes] of list) dropped.items.add(new File([new Uint8Array(bytes)], name));
      document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dropped, bubbles: true, cancelable: true }));
    }, files);
    await waitDone(page);
    assert.deepEqual(await rows(page), [
      ["MAIN.FOX", "complete"],
      ["MENU.FOX", "complete"],
    ]);
    await context.close();
  });

  test("keyboard: every control is reached by Tab, and the views by the arrow keys", async () => {
    const { page, context } = await openPage();
    await page.setInputFiles("#folder", path.join(app, "app"));
    await waitDone(page);
    const reached = new Set();
    for (let i = 0; i < 20; ++i) {
      await page.keyboard.press("Tab");
      reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.closest("[data-file]")?.dataset.file || ""));
    }
    for (const id of ["files", "folder", "download-all", "code-page", "app/MAIN.FOX"]) assert.ok(reached.has(id), id);
    await page.focus("#tab-source");
    await page.keyboard.press("ArrowRight");
    assert.equal(await page.evaluate(() => document.activeElement.id), "tab-transcript");
    assert.equal(await page.getAttribute("#tab-transcript", "aria-selected"), "true");
    await context.close();
  });
});

describe("many files", () => {
  test("2,000 files decode with the progress bar reaching its end", async () => {
    const app = makeApplication();
    const dir = path.join(app, "many");
    const main = readFileSync(path.join(app, "app", "MAIN.FOX"));
    cpSync(path.join(app, "app"), dir, { recursive: true });
    const paths = [];
    for (let i = 0; i < 2000; ++i) {
      const p = path.join(dir, `P${String(i).padStart(4, "0")}.FOX`);
      writeFileSync(p, main);
      paths.push(p);
    }
    const { page, context, requests } = await openPage();
    await page.setInputFiles("#files", paths);
    await waitDone(page);
    assert.deepEqual(
      await page.$eval("#progress", (p) => [p.value, p.max]),
      [2000, 2000],
    );
    assert.equal(await page.$$eval('[data-status="complete"]', (l) => l.length), 2000);
    assert.match(await page.textContent("#summary"), /^2000 files: 2000 complete, 0 with warnings, 0 failed/);
    assert.deepEqual(requests, []);
    await context.close();
  });
});
