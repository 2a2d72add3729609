// The page: opens compiled files and folders, has the worker decode them
// with the library, and shows and saves what the library wrote.
import { zipSync } from "fflate";
import { CODE_PAGES, DEFAULT_CODE_PAGE, makeDecoder } from "./codepages.js";
import { highlightLine } from "./highlight.js";
import { comparePaths, epochFrom, isCompiledName, sourcePath } from "./naming.js";
import { renderGraph } from "./graph.js";

const $ = (id) => document.getElementById(id);
const EPOCH = epochFrom(location.search);
const IN_FLIGHT = 4; // files read ahead of the worker, so it never waits for a read

// ---- The worker, made from the page's own text ----------------------------

function startWorker() {
  const text = $("worker-source").textContent;
  const url = URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
  const plain = new URLSearchParams(location.search).get("simd") === "0";
  const worker = new Worker(url, { name: plain ? "plain" : "keldrave" });
  URL.revokeObjectURL(url);
  const waiting = new Map();
  let next = 0;
  worker.onmessage = (event) => {
    const reply = event.data;
    const done = waiting.get(reply.id);
    waiting.delete(reply.id);
    if (reply.error !== undefined) done.reject(new Error(reply.error));
    else done.resolve(reply.result);
  };
  worker.onerror = (event) => {
    for (const done of waiting.values()) done.reject(new Error(event.message || "the worker stopped"));
    waiting.clear();
  };
  return (job, transfer = []) =>
    new Promise((resolve, reject) => {
      const id = next++;
      waiting.set(id, { resolve, reject });
      worker.postMessage({ ...job, id }, transfer);
    });
}

const ask = startWorker();

// ---- What was opened --------------------------------------------------------

const session = {
  files: [], // { path, output, file, outcome, line, result }
  selected: -1,
  mapping: false,
  view: "source",
  codePage: DEFAULT_CODE_PAGE,
  features: { list: false, salvage: false, map: false },
  started: 0,
  seconds: 0,
  run: 0,
  map: null,
};

let decode = makeDecoder(session.codePage);

// The file's line as batch mode prints it: its outcome, its path and its
// counts or its message.
function countText(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

const SILENT_FAILURES = {
  zero_block_length: "Code block length of 0",
  names_count_too_large: "Names count of 32768 or more",
};

function outcomeOf(result) {
  if (result.status !== 0) return "failed";
  return result.warned ? "warning" : "complete";
}

function detailOf(result) {
  if (result.status !== 0) {
    return result.message || SILENT_FAILURES[result.silentFailure] || "Stopped without a message";
  }
  if (result.warned) return result.message;
  let bytes = 0;
  let names = 0;
  for (const block of result.blocks) {
    bytes += block.codeBytes;
    names += block.names;
  }
  return `${countText(result.blocks.length, "block", "blocks")}, ${countText(bytes, "byte", "bytes")}, ${countText(names, "name", "names")}`;
}

const WORDS = { complete: "ok", warning: "warning", failed: "failed" };

function summaryText() {
  const total = session.files.length;
  let complete = 0;
  let warnings = 0;
  let failed = 0;
  for (const f of session.files) {
    if (f.outcome === "failed") ++failed;
    else if (f.outcome === "warning") ++complete, ++warnings;
    else if (f.outcome === "complete") ++complete;
  }
  return `${total} files: ${complete} complete, ${warnings} with warnings, ${failed} failed, in ${session.seconds.toFixed(2)} s`;
}

// Opens a new set of files: [{ path, file }], anything not named .fox left out.
async function open(entries) {
  const compiled = entries.filter((e) => isCompiledName(e.path));
  compiled.sort((a, b) => comparePaths(a.path, b.path));
  const run = ++session.run;
  session.files = compiled.map((e) => ({
    path: e.path,
    output: sourcePath(e.path),
    file: e.file,
    outcome: "pending",
    line: "",
    result: null,
  }));
  session.selected = -1;
  session.map = null;
  session.mapping = false;
  delete document.body.dataset.map;
  session.started = performance.now();
  session.seconds = 0;
  document.body.dataset.state = "working";
  $("download-all").disabled = true;
  renderTree();
  renderView();
  const progress = $("progress");
  progress.max = Math.max(1, session.files.length);
  progress.value = 0;
  let done = 0;
  showProgress(done);

  await ask({ kind: "clear", opening: run });
  let next = 0;
  const worker = async () => {
    while (next < session.files.length && run === session.run) {
      const index = next++;
      const f = session.files[index];
      let result;
      let bytes = null;
      try {
        bytes = await f.file.arrayBuffer();
      } catch {
        result = failedRun("Can not open input file");
      }
      if (bytes !== null) {
        try {
          const job = { kind: "decompile", bytes, input: f.path, output: f.output, epoch: EPOCH };
          result = await ask(job, [bytes]);
        } catch (error) {
          result = failedRun(`The page could not decode the file: ${error.message}`);
        }
      }
      if (run !== session.run) return;
      f.result = result;
      f.outcome = outcomeOf(result);
      f.line = detailOf(result);
      updateRow(index);
      progress.value = ++done;
      showProgress(done);
    }
  };
  await Promise.all(Array.from({ length: IN_FLIGHT }, worker));
  if (run !== session.run) return;
  session.seconds = (performance.now() - session.started) / 1000;
  $("summary").textContent = session.files.length ? summaryText() : "No compiled files (.fox) were found.";
  $("download-all").disabled = session.files.length === 0;
  if (session.selected < 0 && session.files.length) select(0);
  document.body.dataset.state = "done";
  if (session.view === "map") renderView();
}

// A file the browser could not read (failed like a file the command cannot
// open), or one the worker could not decode (out of memory, say).
function failedRun(message) {
  const empty = new Uint8Array(0);
  return {
    status: 12,
    failed: true,
    warned: false,
    silentFailure: "",
    opened: false,
    message,
    source: empty,
    console: empty,
    blocks: [],
  };
}

function showProgress(done) {
  $("progress-text").textContent = `${done} of ${session.files.length} files`;
}

// ---- Opening: buttons, folder picker and dropped files or folders ----------

function fromInput(input, folder) {
  const entries = [];
  for (const file of input.files) {
    entries.push({ path: folder && file.webkitRelativePath ? file.webkitRelativePath : file.name, file });
  }
  input.value = "";
  return entries;
}

async function readEntry(entry, into) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    into.push({ path: entry.fullPath.replace(/^\//, ""), file });
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      for (const child of batch) await readEntry(child, into);
    }
  }
}

async function fromDrop(dataTransfer) {
  const entries = [];
  const roots = [];
  for (const item of dataTransfer.items) {
    const entry = item.webkitGetAsEntry?.();
    if (entry) roots.push(entry);
  }
  if (roots.length === 0) {
    for (const file of dataTransfer.files) entries.push({ path: file.name, file });
    return entries;
  }
  for (const root of roots) await readEntry(root, entries);
  return entries;
}

// ---- The file tree ------------------------------------------------------------

function renderTree() {
  const tree = $("tree");
  tree.replaceChildren();
  $("summary").textContent = "";
  const folders = new Map([["", tree]]);
  const folderOf = (path) => {
    if (folders.has(path)) return folders.get(path);
    const slash = path.lastIndexOf("/");
    const parent = folderOf(slash < 0 ? "" : path.slice(0, slash));
    const li = document.createElement("li");
    const details = document.createElement("details");
    details.open = true;
    const summary = document.createElement("summary");
    summary.textContent = path.slice(slash + 1) + "/";
    const ul = document.createElement("ul");
    details.append(summary, ul);
    li.append(details);
    parent.append(li);
    folders.set(path, ul);
    return ul;
  };
  session.files.forEach((f, i) => {
    const slash = f.path.lastIndexOf("/");
    const parent = folderOf(slash < 0 ? "" : f.path.slice(0, slash));
    const li = document.createElement("li");
    li.className = "file";
    li.dataset.file = f.path;
    li.dataset.status = f.outcome;
    const button = document.createElement("button");
    button.type = "button";
    button.className = "file-button";
    button.addEventListener("click", () => select(i));
    const name = document.createElement("span");
    name.className = "file-name";
    name.textContent = f.path.slice(slash + 1);
    const status = document.createElement("span");
    status.className = "file-status";
    const line = document.createElement("span");
    line.className = "file-line";
    button.append(status, name, line);
    li.append(button);
    parent.append(li);
    f.row = li;
    updateRow(i);
  });
}

function updateRow(i) {
  const f = session.files[i];
  const row = f.row;
  if (!row) return;
  row.dataset.status = f.outcome;
  row.querySelector(".file-status").textContent = f.outcome === "pending" ? "…" : WORDS[f.outcome];
  row.querySelector(".file-line").textContent = f.line;
  row.querySelector(".file-button").title = f.outcome === "pending" ? f.path : `${WORDS[f.outcome]}  ${f.path}  ${f.line}`;
  row.classList.toggle("selected", i === session.selected);
}

function select(i) {
  const before = session.selected;
  session.selected = i;
  if (before >= 0 && before < session.files.length) updateRow(before);
  updateRow(i);
  renderView();
}

// ---- The views --------------------------------------------------------------

const VIEWS = ["source", "transcript", "listing", "salvage", "map"];

function setView(view) {
  session.view = view;
  for (const v of VIEWS) {
    const tab = $(`tab-${v}`);
    tab.setAttribute("aria-selected", String(v === view));
    tab.tabIndex = v === view ? 0 : -1;
  }
  renderView();
}

function note(text) {
  const p = document.createElement("p");
  p.className = "note";
  p.textContent = text;
  return p;
}

function renderView() {
  const panel = $("view");
  panel.setAttribute("aria-labelledby", `tab-${session.view}`);
  panel.dataset.view = session.view;
  const f = session.files[session.selected];
  const actions = $("view-actions");
  actions.replaceChildren();
  if (session.view === "map") {
    renderMap(panel);
    return;
  }
  if (!f) {
    panel.replaceChildren(note(session.files.length ? "Choose a file on the left." : "Open compiled files (.fox) or a folder to begin."));
    return;
  }
  if (!f.result) {
    panel.replaceChildren(note(`${f.path} is being decoded.`));
    return;
  }
  const heading = document.createElement("h2");
  heading.className = "view-heading";
  if (session.view === "source") {
    heading.textContent = f.output;
    actions.append(downloadButton(`Download ${baseName(f.output)}`, f.result.source, baseName(f.output)));
    panel.replaceChildren(heading, statusNote(f), lines(f.result.source, true));
  } else if (session.view === "transcript") {
    heading.textContent = `Transcript of ${f.path}`;
    panel.replaceChildren(heading, lines(f.result.console, false));
  } else if (session.view === "listing") {
    heading.textContent = `Listing of ${f.path}`;
    panel.replaceChildren(heading, onDemand(f, "listing", "Make the listing", session.features.list));
  } else if (session.view === "salvage") {
    heading.textContent = `Salvage of ${f.path}`;
    const damaged = f.outcome !== "complete";
    if (!damaged) panel.replaceChildren(heading, note(`${f.path} is whole: its source is the one under Source.`));
    else panel.replaceChildren(heading, onDemand(f, "salvage", "Salvage what the file still holds", session.features.salvage));
  }
}

function statusNote(f) {
  const p = document.createElement("p");
  p.className = `status status-${f.outcome}`;
  p.textContent = `${WORDS[f.outcome]}  ${f.path}  ${f.line}`;
  return p;
}

function baseName(path) {
  return path.slice(path.lastIndexOf("/") + 1);
}

// A listing or a salvage: made when asked for, kept for the file.
function onDemand(f, kind, label, available) {
  const box = document.createElement("div");
  if (!available) {
    box.append(note(kind === "listing" ? "Listing is not yet available in this build of the page." : "Salvage is not yet available in this build of the page."));
    return box;
  }
  const done = f[kind];
  if (done) {
    if (kind === "salvage") {
      const p = document.createElement("p");
      p.className = `status status-${done.status === 0 ? "complete" : "failed"}`;
      p.id = "salvage-message";
      p.textContent = done.message;
      const name = baseName(f.output);
      $("view-actions").append(downloadButton(`Download salvaged ${name}`, done.source, name));
      box.append(p, lines(done.source, true), lines(done.console, false));
    } else {
      box.append(lines(done.listing, false));
    }
    return box;
  }
  const button = document.createElement("button");
  button.type = "button";
  button.id = `make-${kind}`;
  button.textContent = label;
  button.addEventListener("click", async () => {
    button.disabled = true;
    try {
      const bytes = await f.file.arrayBuffer();
      const job = { kind: kind === "listing" ? "list" : kind, bytes, input: f.path, output: f.output, epoch: EPOCH };
      f[kind] = await ask(job, [bytes]);
    } catch (error) {
      box.append(note(String(error)));
      return;
    }
    renderView();
  });
  box.append(button);
  return box;
}

function downloadButton(label, bytes, name) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "download-one";
  button.textContent = label;
  button.addEventListener("click", () => save(new Blob([bytes], { type: "application/octet-stream" }), name));
  return button;
}

function save(blob, name) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// A text as numbered lines, drawn a screenful at a time so that a source of
// any size stays quick to scroll.
function lines(bytes, colour) {
  const starts = [0];
  for (let i = bytes.indexOf(10); i >= 0; i = bytes.indexOf(10, i + 1)) starts.push(i + 1);
  // A text that ends with a line break has no line behind it.
  const count = starts[starts.length - 1] === bytes.length ? starts.length - 1 : starts.length;
  const outer = document.createElement("div");
  outer.className = "lines";
  outer.tabIndex = 0;
  outer.setAttribute("role", "region");
  outer.setAttribute("aria-label", colour ? "Source" : "Text");
  const inner = document.createElement("div");
  inner.className = "lines-inner";
  const shown = document.createElement("pre");
  shown.className = "lines-shown";
  inner.append(shown);
  outer.append(inner);
  outer.dataset.lines = String(count);
  let lineHeight = 0;
  const draw = () => {
    if (!lineHeight) {
      const probe = document.createElement("span");
      probe.textContent = "X";
      probe.className = "line";
      shown.replaceChildren(probe);
      lineHeight = probe.getBoundingClientRect().height || 18;
      inner.style.height = `${count * lineHeight}px`;
    }
    const first = Math.max(0, Math.floor(outer.scrollTop / lineHeight) - 20);
    const last = Math.min(count, Math.ceil((outer.scrollTop + outer.clientHeight) / lineHeight) + 20);
    const digits = String(count).length;
    const fragment = document.createDocumentFragment();
    for (let n = first; n < last; ++n) {
      const end = n + 1 < starts.length ? starts[n + 1] - 1 : bytes.length;
      const text = decode(bytes, starts[n], end > starts[n] && bytes[end - 1] === 13 ? end - 1 : end);
      const line = document.createElement("span");
      line.className = "line";
      const number = document.createElement("span");
      number.className = "ln";
      number.textContent = String(n + 1).padStart(digits, " ");
      line.append(number);
      if (colour) {
        for (const [kind, part] of highlightLine(text)) {
          if (kind === null) line.append(part);
          else {
            const span = document.createElement("span");
            span.className = `t-${kind}`;
            span.textContent = part;
            line.append(span);
          }
        }
      } else {
        line.append(text);
      }
      line.append("\n");
      fragment.append(line);
    }
    shown.style.transform = `translateY(${first * lineHeight}px)`;
    shown.replaceChildren(fragment);
  };
  outer.addEventListener("scroll", () => requestAnimationFrame(draw), { passive: true });
  requestAnimationFrame(draw);
  new ResizeObserver(() => {
    lineHeight = 0;
    draw();
  }).observe(outer);
  return outer;
}

// ---- The application map ------------------------------------------------------

// The map is made when it is first asked for: the worker decodes the files
// once more, gathering what each calls and opens, and puts them together.
// Decoding alone stays as quick as it can be.
async function makeMap() {
  const run = session.run;
  if (session.map || session.mapping || !session.features.map || document.body.dataset.state !== "done") return;
  session.mapping = true;
  document.body.dataset.map = "making";
  let map;
  try {
    for (const [index, f] of session.files.entries()) {
      const bytes = await f.file.arrayBuffer();
      await ask({ kind: "gather", bytes, input: f.path, output: f.output, epoch: EPOCH, opening: run, index }, [bytes]);
      if (run !== session.run) return;
    }
    map = await ask({ kind: "map" });
  } catch (error) {
    map = { error: String(error) };
  } finally {
    if (run === session.run) session.mapping = false;
  }
  if (run !== session.run) return;
  session.map = map;
  document.body.dataset.map = map.error ? "failed" : "made";
  if (session.view === "map") renderView();
}

function renderMap(panel) {
  const heading = document.createElement("h2");
  heading.className = "view-heading";
  heading.textContent = "Application map";
  if (!session.features.map) {
    panel.replaceChildren(heading, note("The application map is not yet available in this build of the page."));
    return;
  }
  if (!session.map) {
    if (!session.files.length) {
      panel.replaceChildren(heading, note("Open an application to see its map."));
      return;
    }
    panel.replaceChildren(heading, note("The map is being made."));
    makeMap();
    return;
  }
  if (session.map.error) {
    panel.replaceChildren(heading, note(session.map.error));
    return;
  }
  // The entry points, the missing programs and the files used are the
  // report's; the picture is drawn from the DOT text beside it.
  const report = lines(session.map.report, false);
  const graph = document.createElement("div");
  graph.className = "graph";
  graph.id = "call-graph";
  graph.tabIndex = 0;
  $("view-actions").append(downloadButton("Download keldrave-map.json", session.map.json, "keldrave-map.json"));
  panel.replaceChildren(heading, graph, report);
  renderGraph(graph, decode(session.map.dot)).catch((error) => graph.append(note(String(error))));
}

// ---- Everything as one zip ------------------------------------------------------

function zipAll() {
  const entries = {};
  const mtime = Number.isNaN(EPOCH) ? new Date() : new Date(Math.max(EPOCH * 1000, Date.UTC(1980, 0, 1, 12)));
  for (const f of session.files) {
    if (!f.result) continue;
    // As in batch mode, a source the command would not create is left out,
    // and the last of two files with the same source wins.
    if (!f.result.opened) continue;
    entries[f.output] = [f.result.source, { level: 6, mtime }];
  }
  // The map's files, as batch mode's --map writes them beside the sources.
  if (session.map && session.map.json) {
    entries["keldrave-map.json"] = [session.map.json, { level: 6, mtime }];
    entries["keldrave-map.txt"] = [session.map.report, { level: 6, mtime }];
    entries["keldrave-map.dot"] = [session.map.dot, { level: 6, mtime }];
  }
  return zipSync(entries);
}

// ---- Start ---------------------------------------------------------------------

function setCodePage(value) {
  session.codePage = Number(value);
  decode = makeDecoder(session.codePage);
  renderView();
}

function start() {
  const select = $("code-page");
  for (const [number, page] of Object.entries(CODE_PAGES)) {
    const option = document.createElement("option");
    option.value = number;
    option.textContent = page.label;
    option.selected = Number(number) === DEFAULT_CODE_PAGE;
    select.append(option);
  }
  select.addEventListener("change", () => setCodePage(select.value));
  $("files").addEventListener("change", (e) => open(fromInput(e.target, false)));
  $("folder").addEventListener("change", (e) => open(fromInput(e.target, true)));
  $("download-all").addEventListener("click", () => save(new Blob([zipAll()], { type: "application/zip" }), "keldrave-sources.zip"));
  const tabs = VIEWS.map((v) => $(`tab-${v}`));
  tabs.forEach((tab, i) => {
    tab.addEventListener("click", () => setView(VIEWS[i]));
    tab.addEventListener("keydown", (e) => {
      const step = e.key === "ArrowRight" ? 1 : e.key === "ArrowLeft" ? -1 : 0;
      if (!step) return;
      const next = (i + step + tabs.length) % tabs.length;
      setView(VIEWS[next]);
      tabs[next].focus();
      e.preventDefault();
    });
  });
  const drop = document.body;
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  drop.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  drop.addEventListener("drop", async (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    open(await fromDrop(e.dataTransfer));
  });
  setView("source");
  ask({ kind: "features" }).then((features) => {
    session.features = features;
    $("version").textContent = `Keldrave ${features.version}`;
    document.body.dataset.module = features.simd ? "simd" : "plain";
    if (!document.body.dataset.state) document.body.dataset.state = "ready";
    renderView();
  });
}

start();
