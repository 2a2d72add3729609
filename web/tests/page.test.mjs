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
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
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
  return page.$$eval("[data-file][data-status]", (list) => list.map((li) => [li.dataset.file, li.dataset.status]));
}

// Opens the map view, which makes the map.
async function makeMap(page) {
  await page.click("#tab-map");
  await page.waitForFunction(() => document.body.dataset.map === "made", null, { timeout: 120_000 });
}

// The page with a folder opened and decoded.
async function openFolder(folder, query = "?epoch=0", options = {}) {
  const opened = await openPage(query, options);
  await opened.page.setInputFiles("#folder", folder);
  await waitDone(opened.page);
  return opened;
}

// The map view with its graph drawn and its links made.
async function showMap(page) {
  await page.click("#tab-map");
  await page.waitForFunction(() => document.body.dataset.map === "made", null, { timeout: 120_000 });
  await page.waitForSelector("#call-graph svg .graph-link");
}

// The source view's marked line: the view's data-current-line, and the
// number and text of the line marked aria-current.
async function currentLine(page) {
  await page.waitForSelector('#view .line[aria-current="true"]');
  return page.evaluate(() => {
    const line = document.querySelector('#view .line[aria-current="true"]');
    const number = line.querySelector(".ln").textContent;
    return { view: document.getElementById("view").dataset.currentLine, number: number.trim(), text: line.textContent.slice(number.length).trimEnd() };
  });
}

// Types into the search field and waits for the search to end: the hits as
// [file, line, the line's text].
async function search(page, query, { wholeWord = false, matchCase = false } = {}) {
  await page.setChecked("#search-word", wholeWord);
  await page.setChecked("#search-case", matchCase);
  await page.fill("#search", query);
  await page.waitForFunction(() => document.body.dataset.search === "done", null, { timeout: 120_000 });
  return page.$$eval("[data-hit-file]", (list) =>
    list.map((a) => [a.dataset.hitFile, Number(a.dataset.hitLine), a.querySelector(".hit-text").textContent]),
  );
}

async function downloadAll(page) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-all")]);
  return unzipSync(new Uint8Array(readFileSync(await download.path())));
}

// The command's run on one file, as `keldrave [OPTIONS] INPUT OUTPUT` from `cwd`.
function native(cwd, input, output, options = []) {
  const run = spawnSync(NATIVE, [...options, input, output], {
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

function filesUnder(dir, prefix = "") {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) found.push(...filesUnder(full, `${prefix}${name}/`));
    else found.push(`${prefix}${name}`);
  }
  return found;
}

const MAP_FILES = ["keldrave-map.dot", "keldrave-map.json", "keldrave-map.txt"];
const BATCH_STATUS = { ok: "complete", warning: "warning", failed: "failed", skipped: "skipped" };

// Batch mode over the folder `folder` inside `dir`, writing beside its
// inputs (`keldrave [OPTIONS] -o FOLDER FOLDER`, so that its sources have
// the names and header comments the page gives them): its lines as
// [status, path, text] in their order, the sources it wrote by their paths
// inside `dir`, and the map's files it wrote by their names.
function batch(dir, folder, options = []) {
  const before = new Set(filesUnder(path.join(dir, folder), `${folder}/`));
  const run = spawnSync(NATIVE, [...options, "-o", folder, folder], {
    cwd: dir,
    env: { ...process.env, SOURCE_DATE_EPOCH: "0" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const lines = [];
  for (const line of run.stdout.toString().split("\n")) {
    const found = /^(ok|warning|failed|skipped) +(.+?)  (.*)$/.exec(line);
    if (found) lines.push([BATCH_STATUS[found[1]], found[2], found[3]]);
  }
  const sources = new Map();
  const map = new Map();
  for (const p of filesUnder(path.join(dir, folder), `${folder}/`)) {
    if (before.has(p)) continue;
    const name = p.slice(folder.length + 1);
    if (MAP_FILES.includes(name)) map.set(name, readFileSync(path.join(dir, p)));
    else sources.set(p, readFileSync(path.join(dir, p)));
  }
  return { lines, sources, map };
}

// A copy of the fixtures' folder `app` in a folder of its own, without the
// sources that earlier runs of the command wrote beside its files.
function copyOfApp(app, prefix) {
  const dir = mkdtempSync(path.join(scratch, prefix));
  cpSync(path.join(app, "app"), path.join(dir, "app"), { recursive: true, filter: (p) => !/\.prg$/i.test(p) });
  return dir;
}

// The zip's entries are exactly `want`'s, byte for byte.
function assertEntries(zip, want, what) {
  assert.deepEqual(Object.keys(zip).sort(), [...want.keys()].sort(), `${what}: the entries`);
  for (const [name, bytes] of want) assert.ok(Buffer.from(zip[name]).equals(bytes), `${what}: ${name}`);
}

// Without the map's files.
function sourcesOf(zip) {
  return Object.fromEntries(Object.entries(zip).filter(([name]) => !MAP_FILES.includes(name)));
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
      const { page, context, requests, errors } = await openPage(query);
      assert.equal(await page.evaluate(() => document.body.dataset.module), module);
      await page.setInputFiles("#folder", path.join(dir, "corpus"));
      await waitDone(page);
      // Batch mode with the opened folder as OUTDIR gives the page's names.
      const want = batch(dir, "corpus", ["--map"]);
      assert.ok(want.lines.length > 100, "the corpus holds its samples");
      assert.deepEqual(await rows(page), want.lines.map(([status, p]) => [p, status]), "batch mode's files, in its order, with its statuses");
      const before = await downloadAll(page);
      assert.ok(!before["keldrave-map.json"], "no map's files before the map was made");
      await makeMap(page);
      const zip = await downloadAll(page);
      assertEntries(sourcesOf(zip), want.sources, "the sources");
      for (const name of MAP_FILES) assert.ok(Buffer.from(zip[name]).equals(want.map.get(name)), `${name}: the command's bytes`);
      // The transcript view shows the classic run's console, line for line.
      const [, first] = want.lines.find(([status]) => status === "complete");
      await page.click("#tab-source");
      await page.click(`[data-file="${first}"] button`);
      const output = await page.textContent("#view .view-heading");
      await page.click("#tab-transcript");
      await page.waitForSelector("#view .line .ln");
      const shown = await page.$$eval("#view .line", (l) => l.map((x) => x.textContent.slice(x.querySelector(".ln").textContent.length)).join(""));
      assert.equal(shown, native(dir, first, output).console.toString("latin1").replace(/\r/g, ""));
      assert.deepEqual(requests, []);
      assert.deepEqual(errors, []);
      await context.close();
    });
  }
});

describe("search over the shared corpus", { skip: CORPUS ? false : "no corpus found (KELDRAVE_CORPUS)" }, () => {
  test("finds every line that holds the text in the sources the command writes, and only those", async () => {
    const dir = mkdtempSync(path.join(scratch, "search-"));
    cpSync(CORPUS, path.join(dir, "corpus"), { recursive: true, filter: (p) => !/\.(prg|stdout|status)$/.test(p) });
    const { page, context, errors } = await openFolder(path.join(dir, "corpus"));
    // The command's sources, in the code page the page shows by default; a
    // plain search of their lines, each source beside its compiled file
    // (the corpus has no two of one name).
    const made = batch(dir, "corpus", ["-C", "437"]);
    const sourceOf = new Map([...made.sources.keys()].map((p) => [p.slice(0, p.lastIndexOf(".")), p]));
    for (const query of ["use", "Replace"]) {
      const want = [];
      for (const [, p] of made.lines) {
        const source = sourceOf.get(p.slice(0, p.lastIndexOf(".")));
        if (!source) continue;
        made.sources.get(source).toString("utf8").split("\n").forEach((line, n) => {
          if (line.toLowerCase().includes(query.toLowerCase())) want.push(`${p}:${n + 1}`);
        });
      }
      assert.ok(want.length > 100 && want.length < 2000, `${query}: ${want.length} lines, all of them listed`);
      const got = (await search(page, query)).map(([file, line]) => `${file}:${line}`);
      assert.deepEqual(got, want, query);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe("a small application", () => {
  let app;
  before(() => {
    app = makeApplication();
  });

  test("opened as a folder: statuses, messages, the summary line and a zip laid out as batch mode lays out OUTDIR", async () => {
    const dir = copyOfApp(app, "folder-");
    const { page, context, requests, errors } = await openFolder(path.join(dir, "app"));
    assert.deepEqual(await rows(page), [
      ["app/BROKEN.FOX", "failed"],
      ["app/MAIN.FOX", "complete"],
      ["app/MENU.FOX", "complete"],
      ["app/sub/lower.fox", "complete"],
    ]);
    assert.match(await page.textContent("#summary .summary-run"), /^4 files: 3 complete, 0 with warnings, 1 failed, in \d+\.\d\d s$/);
    assert.equal(await page.textContent("#summary .summary-left-out"), "1 other file left out", "notes.txt");
    assert.match(await page.textContent('[data-file="app/BROKEN.FOX"]'), /Unexpected end of file/);
    const zip = await downloadAll(page);
    assertEntries(zip, batch(dir, "app").sources, "the zip");
    const header = Buffer.from(zip["app/MAIN.PRG"]).toString("latin1").split("\n").slice(0, 3);
    assert.deepEqual(header, ["*", "*   app/MAIN.PRG", "*   Formatted from app/MAIN.FOX by Keldrave - Thu Jan 01 00:00:00 1970"]);
    assert.deepEqual(requests, []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("names that collide on Windows: batch mode's order and lines, and a zip of every source under the command's names", async () => {
    const dir = mkdtempSync(path.join(scratch, "names-"));
    for (const [from, to] of [
      ["MAIN.FOX", "MAIN.FOX"],
      ["MENU.FOX", "main.fox"], // one source with MAIN.FOX's on Windows
      ["sub/lower.fox", "app/b.fox"],
      ["MAIN.FOX", "app/lib.fox/Z.fOx"], // a folder named like a compiled file
      ["MENU.FOX", "app/link.FOX"],
    ]) {
      mkdirSync(path.dirname(path.join(dir, "names", to)), { recursive: true });
      cpSync(path.join(app, "app", from), path.join(dir, "names", to));
    }
    const { page, context, errors } = await openFolder(path.join(dir, "names"));
    const want = batch(dir, "names", ["--map"]);
    assert.deepEqual(want.lines.map(([, p]) => p), ["names/MAIN.FOX", "names/app/b.fox", "names/app/lib.fox/Z.fOx", "names/app/link.FOX", "names/main.fox"]);
    const shown = await page.$$eval("[data-file][data-status]", (list) =>
      list.map((li) => [li.dataset.status, li.dataset.file, li.querySelector(".file-line").textContent]),
    );
    assert.deepEqual(shown, want.lines, "batch mode's lines, in its order");
    assert.match(await page.textContent("#summary .summary-run"), /^5 files: 5 complete, 1 with warnings, 0 failed, in \d+\.\d\d s$/);
    await makeMap(page);
    const zip = await downloadAll(page);
    assert.ok(zip["names/main~2.prg"], "the second of two sources of one name");
    assertEntries(sourcesOf(zip), want.sources, "the sources");
    for (const name of MAP_FILES) assert.ok(Buffer.from(zip[name]).equals(want.map.get(name)), `${name}: the command's bytes`);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("a damaged file: its status and message, and its salvaged source on demand", async () => {
    const { page, context } = await openPage();
    await page.setInputFiles("#files", path.join(app, "app", "BROKEN.FOX"));
    await waitDone(page);
    assert.deepEqual(await rows(page), [["BROKEN.FOX", "failed"]]);
    await page.click('[data-file="BROKEN.FOX"] button');
    assert.match(await page.textContent("#view .status"), /^failed {3}BROKEN\.FOX {2}Unexpected end of file$/);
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
      ["1252", '"Gr\ufffdáe €š¥"'], // 0x81 is no character of 1252
    ]) {
      await page.selectOption("#code-page", codePage);
      await page.waitForSelector("#view .t-str");
      assert.equal(await shown(), text, `code page ${codePage}`);
    }
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#view-actions .download-one")]);
    assert.ok(readFileSync(await download.path()).equals(Buffer.from(native(path.join(app, "app"), "MAIN.FOX", "MAIN.PRG").source)));
    await context.close();
  });

  test("saved as UTF-8 from the chosen code page or with CR LF line ends, a source is the command's with -C N and --crlf", async () => {
    const { page, context, errors } = await openPage();
    await page.setInputFiles("#files", path.join(app, "app", "MAIN.FOX"));
    await waitDone(page);
    await page.click('[data-file="MAIN.FOX"] button');
    await page.waitForSelector("#view-actions .download-one");
    for (const [codePage, saveAs, crlf, options] of [
      ["850", "utf8", false, ["-C", "850"]],
      ["1252", "utf8", false, ["-C", "1252"]], // a byte that 1252 leaves undefined
      ["866", "utf8", true, ["-C", "866", "--crlf"]],
      ["437", "stored", true, ["--crlf"]],
      ["866", "stored", false, []],
    ]) {
      await page.selectOption("#code-page", codePage);
      await page.selectOption("#save-as", saveAs);
      await page.setChecked("#save-crlf", crlf);
      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#view-actions .download-one")]);
      const want = native(path.join(app, "app"), "MAIN.FOX", "MAIN.PRG", options).source;
      assert.ok(readFileSync(await download.path()).equals(Buffer.from(want)), options.join(" ") || "stored bytes");
    }
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("Download all and a salvaged source saved as UTF-8 with CR LF are the command's, file for file", async () => {
    const dir = copyOfApp(app, "utf8-");
    const { page, context, errors } = await openFolder(path.join(dir, "app"));
    await page.selectOption("#code-page", "852");
    await page.selectOption("#save-as", "utf8");
    await page.setChecked("#save-crlf", true);
    const options = ["-C", "852", "--crlf"];
    assertEntries(await downloadAll(page), batch(dir, "app", options).sources, options.join(" "));
    await page.click('[data-file="app/BROKEN.FOX"] button');
    await page.click("#tab-salvage");
    await page.click("#make-salvage");
    await page.waitForSelector("#salvage-message");
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#view-actions .download-one")]);
    const want = native(dir, "app/BROKEN.FOX", "app/BROKEN.PRG", ["--salvage", ...options]).source;
    assert.ok(readFileSync(await download.path()).equals(Buffer.from(want)), "the salvaged source");
    assert.deepEqual(errors, []);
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
    const dir = copyOfApp(app, "map-");
    const want = batch(dir, "app", ["--map"]);
    // The sources at their paths beside the .FOX files, the map's files at
    // the zip's top, where its "source" paths are read from.
    assertEntries(sourcesOf(zip), want.sources, "the sources");
    for (const name of MAP_FILES) assert.ok(Buffer.from(zip[name]).equals(want.map.get(name)), `${name}: the command's bytes`);
    assert.ok(JSON.parse(Buffer.from(zip["keldrave-map.json"]).toString()).programs.every((p) => p.source in zip || p.status === "failed"));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("the map leads into the sources: the report's places, the graph's nodes, and the graph zooms and pans", async () => {
    const { page, context, errors } = await openFolder(path.join(app, "app"));
    await showMap(page);
    const main = Buffer.from(native(app, "app/MAIN.FOX", "app/MAIN.PRG").source).toString("latin1").split("\n");
    const menu = Buffer.from(native(app, "app/MENU.FOX", "app/MENU.PRG").source).toString("latin1").split("\n");
    const sourceLine = { "app/MAIN.FOX": (n) => main[n - 1], "app/MENU.FOX": (n) => menu[n - 1] };
    // What the report's links say and where they lead: the missing program's
    // caller, the call sites (each in the file of the block above it), a
    // procedure, and the file's user at the line that uses it.
    const links = await page.$$eval("#view .report a[data-file]", (l) => l.map((a) => [a.textContent, a.dataset.file, Number(a.dataset.line)]));
    for (const [text, file, line, holds] of [
      ["6", "app/MENU.FOX", 6, /^DO reports$/],
      ["line 7", "app/MAIN.FOX", 7, /^DO menu$/],
      ["line 6", "app/MENU.FOX", 6, /^DO reports$/],
      ["line 8", "app/MAIN.FOX", 8, /^DO showtotal$/],
      ["PROCEDURE showtotal in app/MAIN.FOX", "app/MAIN.FOX", 11, /^PROCEDURE showtotal$/],
      ["app/MENU.FOX", "app/MENU.FOX", 5, /^USE customers$/],
    ]) {
      assert.ok(links.some((l) => l[0] === text && l[1] === file && l[2] === line), `a link ${text} to ${file} line ${line}`);
      assert.match(sourceLine[file](line), holds, `${file} line ${line} in the command's source`);
    }
    for (const [selector, file, line] of [
      ['#view .report a[data-file="app/MAIN.FOX"][data-line="8"]', "app/MAIN.FOX", 8],
      ['#view .report a[data-file="app/MENU.FOX"][data-line="6"] >> nth=0', "app/MENU.FOX", 6],
      ["#call-graph .graph-link:has(text:text-is('showtotal'))", "app/MAIN.FOX", 11],
      ["#call-graph .graph-link:has(text:text-is('reports'))", "app/MENU.FOX", 6],
    ]) {
      await showMap(page);
      await page.click(selector);
      assert.equal(await page.getAttribute("#tab-source", "aria-selected"), "true", selector);
      assert.deepEqual(await currentLine(page), { view: String(line), number: String(line), text: sourceLine[file](line) }, selector);
      assert.equal(await page.textContent("#view .view-heading"), { "app/MAIN.FOX": "app/MAIN.PRG", "app/MENU.FOX": "app/MENU.PRG" }[file], selector);
    }
    // Every node of a program or procedure is a link into its source.
    await showMap(page);
    const nodes = await page.$$eval("#call-graph .graph-link", (l) => l.map((g) => `${g.querySelector("text")?.textContent ?? ""}=${g.dataset.file}:${g.dataset.line}`));
    // BROKEN.FOX's directory names one procedure without a name.
    assert.deepEqual(nodes.sort(), ["=app/BROKEN.FOX:1", "broken=app/BROKEN.FOX:1", "lower=app/sub/lower.fox:1", "main=app/MAIN.FOX:1", "menu=app/MENU.FOX:1", "reports=app/MENU.FOX:6", "showtotal=app/MAIN.FOX:11"].sort());
    // Zoomed by its button, panned by a drag that opens nothing.
    const transform = () => page.$eval("#call-graph svg", (svg) => new DOMMatrix(getComputedStyle(svg).transform));
    await page.click("#graph-zoom-in");
    await page.waitForTimeout(400);
    assert.ok((await transform()).a > 1.2, "zoomed in");
    const box = await page.$eval("#call-graph .graph-stage", (e) => e.getBoundingClientRect().toJSON());
    const before = await transform();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 - 60, box.y + box.height / 2 + 30, { steps: 5 });
    await page.mouse.up();
    const after = await transform();
    assert.ok(Math.abs(after.e - before.e) > 20 && Math.abs(after.f - before.f) > 10, "panned");
    assert.equal(await page.getAttribute("#tab-map", "aria-selected"), "true", "a drag opens no source");
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("search finds a word or text in every source, in the chosen code page, and opens the source at a hit", async () => {
    const { page, context, errors } = await openFolder(path.join(app, "app"));
    for (const [query, options, want] of [
      ["showtotal", {}, [["app/MAIN.FOX", 8, "DO showtotal"], ["app/MAIN.FOX", 11, "PROCEDURE showtotal"]]],
      ["SHOWTOTAL", { matchCase: true }, []],
      ["main", {}, [["app/MAIN.FOX", 2, "*   app/MAIN.PRG"], ["app/MAIN.FOX", 3, "*   Formatted from app/MAIN.FOX by Keldrave - Thu Jan 01 00:00:00 1970"], ["app/MAIN.FOX", 14, "*   EOF app/MAIN.PRG"]]],
      ["main", { wholeWord: true }, [["app/MAIN.FOX", 2, "*   app/MAIN.PRG"], ["app/MAIN.FOX", 3, "*   Formatted from app/MAIN.FOX by Keldrave - Thu Jan 01 00:00:00 1970"], ["app/MAIN.FOX", 14, "*   EOF app/MAIN.PRG"]]],
      ["men", { wholeWord: true }, []],
      ["grüße", {}, [["app/MAIN.FOX", 6, 'STORE "Grüße ÇÜÑ" TO greeting']]],
    ]) {
      assert.deepEqual(await search(page, query, options), want, `${query} ${JSON.stringify(options)}`);
    }
    assert.match(await page.textContent("#search-status"), /^1 line in 1 file$/);
    // The text in another code page is another text.
    await page.selectOption("#code-page", "866");
    await page.waitForFunction(() => document.body.dataset.search === "done");
    assert.deepEqual(await page.$$eval("[data-hit-file]", (l) => l.length), 0, "code page 866");
    await page.selectOption("#code-page", "437");
    await page.waitForFunction(() => document.body.dataset.search === "done");
    await search(page, "reports");
    await page.click('[data-hit-file="app/MENU.FOX"][data-hit-line="6"]');
    assert.deepEqual(await currentLine(page), { view: "6", number: "6", text: "DO reports" });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("at 1280 and 390 px: the parts stack, the report wraps within the view, the graph fits and pans (screenshots)", async () => {
    const shots = process.env.KELDRAVE_SCREENSHOTS ?? path.join(path.dirname(PAGE), "screenshots");
    mkdirSync(shots, { recursive: true });
    for (const [width, height] of [[1280, 800], [390, 844]]) {
      const { page, context } = await openFolder(path.join(app, "app"), "?epoch=0", { viewport: { width, height } });
      await showMap(page);
      await page.waitForSelector("#view .report .line");
      const measured = await page.evaluate(() => {
        const view = document.documentElement.clientWidth;
        const report = document.querySelector("#view .report");
        const lines = [...report.querySelectorAll(".line")];
        const stage = document.querySelector("#call-graph .graph-stage").getBoundingClientRect();
        const files = document.querySelector(".files-pane").getBoundingClientRect();
        const panel = document.querySelector(".view-pane").getBoundingClientRect();
        return {
          lines: lines.length,
          tooWide: lines.filter((l) => l.scrollWidth > l.clientWidth + 1 || l.getBoundingClientRect().right > view + 0.5).map((l) => l.textContent),
          reportInside: report.getBoundingClientRect().right <= view + 0.5,
          pageScrolls: document.documentElement.scrollWidth > view,
          graphInside: stage.left >= 0 && stage.right <= view + 0.5,
          stacked: panel.top >= files.bottom - 0.5,
        };
      });
      assert.ok(measured.lines > 20, `${width}: the report's lines are drawn`);
      assert.deepEqual(measured.tooWide, [], `${width}: report lines wider than the view`);
      assert.ok(measured.reportInside && measured.graphInside && !measured.pageScrolls, `${width}: ${JSON.stringify(measured)}`);
      assert.equal(measured.stacked, width < 700, `${width}: the file list above the view`);
      const png = await page.screenshot({ path: path.join(shots, `map-${width}.png`), fullPage: true });
      assert.ok(notBlank(png), `${width}: map`);
      await search(page, "do");
      assert.ok(notBlank(await page.screenshot({ path: path.join(shots, `search-${width}.png`), fullPage: true })), `${width}: search`);
      await page.click('[data-hit-file="app/MAIN.FOX"][data-hit-line="7"]');
      await currentLine(page);
      assert.ok(notBlank(await page.screenshot({ path: path.join(shots, `source-${width}.png`), fullPage: true })), `${width}: source`);
      await context.close();
    }
  });

  test("a screenshot of each view is not blank, in light and in dark, at 200 % zoom", async () => {
    for (const colorScheme of ["light", "dark"]) {
      const { page, context } = await openPage("?epoch=0", { colorScheme, deviceScaleFactor: 2, viewport: { width: 640, height: 480 } });
      await page.setInputFiles("#folder", path.join(app, "app"));
      await waitDone(page);
      await page.click('[data-file="app/MAIN.FOX"] button');
      for (const view of ["source", "transcript", "listing", "salvage", "map", "search"]) {
        await page.click(`#tab-${view}`);
        await page.waitForTimeout(100);
        assert.ok(notBlank(await page.screenshot()), `${colorScheme}: ${view}`);
      }
      await context.close();
    }
  });

  test("files picked or dropped by themselves that are no compiled programs are listed as skipped", async () => {
    const source = native(path.join(app, "app"), "MAIN.FOX", "MAIN.PRG").source;
    const files = [
      ["MAIN.FOX", readFileSync(path.join(app, "app", "MAIN.FOX"))],
      ["MENU.FOX", readFileSync(path.join(app, "app", "MENU.FOX"))],
      ["MAIN.PRG", source],
      ["notes.txt", readFileSync(path.join(app, "app", "notes.txt"))],
    ];
    const dir = mkdtempSync(path.join(scratch, "picked-"));
    for (const [name, bytes] of files) writeFileSync(path.join(dir, name), bytes);
    const ways = {
      dropped: (page) =>
        page.evaluate((list) => {
          const dropped = new DataTransfer();
          for (const [name, bytes] of list) dropped.items.add(new File([new Uint8Array(bytes)], name));
          document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: dropped, bubbles: true, cancelable: true }));
        }, files.map(([name, bytes]) => [name, [...bytes]])),
      picked: (page) => page.setInputFiles("#files", files.map(([name]) => path.join(dir, name))),
    };
    for (const [way, give] of Object.entries(ways)) {
      const { page, context } = await openPage();
      await give(page);
      await waitDone(page);
      assert.deepEqual(await rows(page), [
        ["MAIN.FOX", "complete"],
        ["MENU.FOX", "complete"],
        ["MAIN.PRG", "skipped"],
        ["notes.txt", "skipped"],
      ], way);
      assert.match(await page.textContent('[data-file="MAIN.PRG"]'), /not a compiled program/, way);
      assert.match(await page.textContent("#summary"), /^2 files: 2 complete, 0 with warnings, 0 failed, in \d+\.\d\d s$/, way);
      await context.close();
    }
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
    for (const id of ["files", "folder", "download-all", "code-page", "save-as", "save-crlf", "app/MAIN.FOX"]) assert.ok(reached.has(id), id);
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
    // A map too large to draw at once: its report, and a button to draw it.
    await makeMap(page);
    await page.waitForSelector("#draw-graph");
    const [, nodes] = (await page.textContent("#call-graph")).match(/^The graph has ([0-9]+) programs and procedures/);
    assert.equal(Number(nodes), 4001, "2,000 programs, each with a procedure, and a missing one");
    await page.waitForSelector('#view .report a[data-file="P0000.FOX"]');
    assert.deepEqual(requests, []);
    await context.close();
  });
});
