// The page: opens compiled files and folders, has the worker decode them
// with the library, and shows and saves what the library wrote.
import { zipSync } from "fflate";
import { codePageLabel, DEFAULT_CODE_PAGE, makeDecoder } from "./codepages.js";
import { epochFrom } from "./epoch.js";
import { renderGraph } from "./graph.js";
import { numberedLines, sourceLink, wrappedLines } from "./lines-view.js";
import { graphTarget, procedureLine, reportLinks } from "./map-links.js";
import { planRun } from "./plan.js";
import { runSearch, searchPattern } from "./search.js";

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
  skipped: [], // { path, reason }: files picked by themselves that are no compiled programs
  leftOut: 0, // the other files of the folders opened
  selected: -1,
  current: 0, // the line the chosen file's source was opened at, or 0
  search: null, // the search shown: { query, pattern, hits, lines, files, done, list, stop }
  mapping: false,
  view: "source",
  codePage: DEFAULT_CODE_PAGE,
  codePages: new Map(), // the library's code pages: number -> characters of bytes 0x80 to 0xFF
  features: { list: false, salvage: false, map: false },
  started: 0,
  seconds: 0,
  run: 0,
  map: null,
};

// The stored bytes as the chosen code page shows them (as the bytes' own
// numbers until the library's tables arrive).
let decode = makeDecoder();

function countText(count, one, many) {
  return `${count} ${count === 1 ? one : many}`;
}

function outcomeOf(result, f) {
  if (result.status !== 0) return "failed";
  return result.warned || f.sameNameAs ? "warning" : "complete";
}

// The file's detail and line as batch mode prints them, with the library's
// texts: its counts or its message, and the name the plan gave its source.
async function batchTexts(result, f, outcome) {
  let detail = "";
  if (result.status !== 0 || result.warned) {
    detail = result.message || "Stopped without a message";
  } else if (!f.sameNameAs) {
    detail = result.counts;
  }
  if (f.sameNameAs) {
    // After the failure's or warning's text, or in place of the counts.
    const renamed = await ask({ kind: "sameName", keeper: f.sameNameAs, output: f.output });
    detail = detail ? `${detail}; ${renamed}` : renamed;
  }
  const line = await ask({ kind: "line", outcome, path: f.path, detail });
  return { detail, line };
}

const WORDS = { complete: "ok", warning: "warning", failed: "failed" };

// Batch mode's summary line, from the library.
function summaryText() {
  let complete = 0;
  let warnings = 0;
  let failed = 0;
  for (const f of session.files) {
    if (f.outcome === "failed") ++failed;
    else if (f.outcome === "warning") ++complete, ++warnings;
    else if (f.outcome === "complete") ++complete;
  }
  return ask({ kind: "summary", counts: [session.files.length, complete, warnings, failed, 0], seconds: session.seconds });
}

// Opens a new set of files: [{ path, file, picked }], as planRun plans it
// with the library's batch plan.
async function open(entries) {
  const run = ++session.run;
  const plan = await planRun(entries, (paths) => ask({ kind: "plan", paths }));
  if (run !== session.run) return;
  session.files = plan.files.map((e) => ({ ...e, outcome: "pending", line: "", result: null }));
  session.skipped = plan.skipped;
  session.leftOut = plan.leftOut;
  session.others = plan.others;
  session.selected = -1;
  session.current = 0;
  stopSearch();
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
          const job = { kind: "decompile", bytes, input: f.path, output: f.output, epoch: EPOCH, opening: run, index };
          result = await ask(job, [bytes]);
        } catch (error) {
          result = failedRun(`The page could not decode the file: ${error.message}`);
        }
      }
      if (run !== session.run) return;
      const outcome = outcomeOf(result, f);
      const texts = await batchTexts(result, f, outcome);
      if (run !== session.run) return;
      f.result = result;
      f.outcome = outcome;
      f.line = texts.detail;
      f.batchLine = texts.line;
      updateRow(index);
      progress.value = ++done;
      showProgress(done);
    }
  };
  await Promise.all(Array.from({ length: IN_FLIGHT }, worker));
  if (run !== session.run) return;
  session.seconds = (performance.now() - session.started) / 1000;
  const summary = session.files.length ? await summaryText() : "No compiled files (.fox) were found.";
  if (run !== session.run) return;
  showSummary(summary);
  $("download-all").disabled = session.files.length === 0;
  if (session.selected < 0 && session.files.length) select(0);
  document.body.dataset.state = "done";
  if (session.view === "map") renderView();
  if ($("search").value) startSearch({ show: false });
}

// Batch mode's summary line, and how many other files the folders held.
function showSummary(text) {
  const run = document.createElement("span");
  run.className = "summary-run";
  run.textContent = text;
  const parts = [run];
  if (session.leftOut) {
    const left = document.createElement("span");
    left.className = "summary-left-out";
    left.textContent = `${countText(session.leftOut, "other file", "other files")} left out`;
    parts.push(left);
  }
  $("summary").replaceChildren(...parts);
}

// A file the browser could not read (failed like a file the command cannot
// open), or one the worker could not decode (out of memory, say).
function failedRun(message) {
  const empty = new Uint8Array(0);
  return {
    status: 12,
    failed: true,
    warned: false,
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

// Files chosen by themselves are "picked": one that is no compiled program
// is listed as skipped; a folder's other files are only counted.
function fromInput(input, folder) {
  const entries = [];
  for (const file of input.files) {
    entries.push({ path: folder && file.webkitRelativePath ? file.webkitRelativePath : file.name, file, picked: !folder });
  }
  input.value = "";
  return entries;
}

async function readEntry(entry, into, picked) {
  if (entry.isFile) {
    const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
    into.push({ path: entry.fullPath.replace(/^\//, ""), file, picked });
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      for (const child of batch) await readEntry(child, into, false);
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
    for (const file of dataTransfer.files) entries.push({ path: file.name, file, picked: true });
    return entries;
  }
  for (const root of roots) await readEntry(root, entries, true);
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
    const button = document.createElement("button");
    button.type = "button";
    button.addEventListener("click", () => select(i));
    const li = fileRow(f.path, f.outcome, f.path.slice(slash + 1), button);
    parent.append(li);
    f.row = li;
    updateRow(i);
  });
  // A skipped file is no button: there is nothing to show for it.
  for (const skipped of session.skipped) {
    const li = fileRow(skipped.path, "skipped", skipped.path, document.createElement("div"));
    li.querySelector(".file-status").textContent = "skipped";
    li.querySelector(".file-line").textContent = skipped.reason;
    tree.append(li);
  }
}

// A row of the file list: its status, name and line in `box`.
function fileRow(path, outcome, shownName, box) {
  const li = document.createElement("li");
  li.className = "file";
  li.dataset.file = path;
  li.dataset.status = outcome;
  box.className = "file-button";
  const status = document.createElement("span");
  status.className = "file-status";
  const name = document.createElement("span");
  name.className = "file-name";
  name.textContent = shownName;
  const line = document.createElement("span");
  line.className = "file-line";
  box.append(status, name, line);
  li.append(box);
  return li;
}

function updateRow(i) {
  const f = session.files[i];
  const row = f.row;
  if (!row) return;
  row.dataset.status = f.outcome;
  row.querySelector(".file-status").textContent = f.outcome === "pending" ? "…" : WORDS[f.outcome];
  row.querySelector(".file-line").textContent = f.line;
  row.querySelector(".file-button").title = f.outcome === "pending" ? f.path : f.batchLine;
  row.classList.toggle("selected", i === session.selected);
}

function select(i, line = 0) {
  const before = session.selected;
  session.selected = i;
  session.current = line;
  if (before >= 0 && before < session.files.length) updateRow(before);
  updateRow(i);
  renderView();
}

// ---- The views --------------------------------------------------------------

const VIEWS = ["source", "transcript", "listing", "salvage", "map", "search"];

function setView(view) {
  session.view = view;
  showTabs();
  renderView();
}

function showTabs() {
  for (const v of VIEWS) {
    const tab = $(`tab-${v}`);
    tab.setAttribute("aria-selected", String(v === session.view));
    tab.tabIndex = v === session.view ? 0 : -1;
  }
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
  delete panel.dataset.currentLine;
  const f = session.files[session.selected];
  const actions = $("view-actions");
  actions.replaceChildren();
  if (session.view === "map") {
    renderMap(panel);
    return;
  }
  if (session.view === "search") {
    renderSearch(panel);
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
    actions.append(downloadButton(`Download ${baseName(f.output)}`, () => sourceToSave(f, "decompile"), baseName(f.output)));
    if (session.current) panel.dataset.currentLine = String(session.current);
    panel.replaceChildren(heading, statusNote(f), numberedLines(f.result.source, { decode, colour: true, current: session.current }));
  } else if (session.view === "transcript") {
    heading.textContent = `Transcript of ${f.path}`;
    panel.replaceChildren(heading, numberedLines(f.result.console, { decode }));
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
  p.textContent = f.batchLine;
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
      $("view-actions").append(downloadButton(`Download salvaged ${name}`, () => sourceToSave(f, "salvage"), name));
      box.append(p, numberedLines(done.source, { decode, colour: true }), numberedLines(done.console, { decode }));
    } else {
      box.append(numberedLines(done.listing, { decode }));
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

// A button that saves `bytes`, or what the function `bytes` gives for them.
function downloadButton(label, bytes, name) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "download-one";
  button.textContent = label;
  button.addEventListener("click", async () => {
    button.disabled = true;
    try {
      const saved = typeof bytes === "function" ? await bytes() : bytes;
      save(new Blob([saved], { type: "application/octet-stream" }), name);
    } catch (error) {
      button.title = String(error);
    } finally {
      button.disabled = false;
    }
  });
  return button;
}

// How sources are saved: the stored bytes or UTF-8 in the chosen code page,
// with LF or CR LF line ends.
function saving() {
  return { utf8: $("save-as").value === "utf8", crlf: $("save-crlf").checked };
}

// A file's source (kind "decompile") or salvaged source ("salvage") as it
// is saved: the one shown when it is saved as stored with LF line ends,
// else decoded again by the library with the code page and line ends, so
// that its bytes are the command's with -C N and --crlf.
async function sourceToSave(f, kind) {
  const shown = kind === "salvage" ? f.salvage.source : f.result.source;
  const { utf8, crlf } = saving();
  if (!utf8 && !crlf) return shown;
  const bytes = await f.file.arrayBuffer();
  const job = {
    kind: "save",
    bytes,
    input: f.path,
    output: f.output,
    epoch: EPOCH,
    page: utf8 ? session.codePage : 0,
    crlf,
    salvaged: kind === "salvage",
  };
  return (await ask(job, [bytes])).source;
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

// ---- The application map ------------------------------------------------------

// The map is made when it is first asked for, from what the worker kept of
// each file's decode (what it calls and opens) and from the heads of the
// other files opened, among which it looks for the files the programs use.
const DATA_HEAD_BYTES = 65535; // the most a database's header can take

async function makeMap() {
  const run = session.run;
  if (session.map || session.mapping || !session.features.map || document.body.dataset.state !== "done") return;
  session.mapping = true;
  document.body.dataset.map = "making";
  let map;
  try {
    for (const f of session.others ?? []) {
      const head = await f.file.slice(0, DATA_HEAD_BYTES).arrayBuffer();
      await ask({ kind: "file", head, path: f.path, size: f.file.size, opening: run }, [head]);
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

const GRAPH_NODES = 600; // programs and procedures drawn without asking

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
  // report's; the picture is drawn from the DOT text beside it. Both lead
  // into the sources.
  session.map.facts ??= JSON.parse(new TextDecoder().decode(session.map.json));
  const text = decode(session.map.report);
  session.map.links ??= reportLinks(text, session.map.facts);
  const report = wrappedLines(text, (n) => (session.map.links[n] ?? []).map(withLine));
  const graph = document.createElement("div");
  graph.className = "graph";
  graph.id = "call-graph";
  $("view-actions").append(downloadButton("Download keldrave-map.json", session.map.json, "keldrave-map.json"));
  panel.replaceChildren(heading, graph, report);
  const targetOf = (node) => {
    const target = graphTarget(node, session.map.facts);
    return target && withLine(target);
  };
  const draw = () => renderGraph(graph, decode(session.map.dot), targetOf).catch((error) => graph.append(note(String(error))));
  // Graphviz lays a graph out on the page's own thread, in a time that
  // grows faster than the graph: a large one is drawn only when asked for.
  const nodes = session.map.facts.programs.reduce((n, p) => n + 1 + p.procedures.length, session.map.facts.missing.length);
  if (nodes <= GRAPH_NODES || session.map.drawLarge) {
    draw();
    return;
  }
  const button = document.createElement("button");
  button.type = "button";
  button.id = "draw-graph";
  button.textContent = "Draw it anyway";
  button.addEventListener("click", () => {
    session.map.drawLarge = true;
    graph.replaceChildren(note("Drawing the graph…"));
    setTimeout(draw, 50);
  });
  graph.classList.add("graph-large");
  graph.append(note(`The graph has ${nodes} programs and procedures: drawing it here may take minutes. The report below leads to each of them, and keldrave-map.dot in the zip draws with Graphviz.`), button);
  $("view-actions").append(downloadButton("Download keldrave-map.dot", session.map.dot, "keldrave-map.dot"));
}

// A place in a source with its line: a procedure's is found in its source
// (once for each file).
function withLine(place) {
  if (place.procedure === undefined) return place;
  const f = session.files.find((g) => g.path === place.file);
  if (!f?.result) return { ...place, line: 1 };
  f.procedures ??= new Map();
  const key = place.procedure.toLowerCase();
  if (!f.procedures.has(key)) f.procedures.set(key, procedureLine(f.result.source, place.procedure));
  return { ...place, line: f.procedures.get(key) };
}

// ---- Links into the sources ---------------------------------------------------

// Opens a compiled file's source at a 1-based line, and marks that line.
function openSource(path, line) {
  const index = session.files.findIndex((f) => f.path === path);
  if (index < 0) return;
  session.view = "source";
  showTabs();
  select(index, line);
  // The file's row shown in the file list, and the source on the screen.
  const row = session.files[index].row;
  const pane = row?.closest(".files-pane");
  if (pane) {
    const above = row.getBoundingClientRect().top - pane.getBoundingClientRect().top;
    if (above < 0 || above > pane.clientHeight - row.offsetHeight) pane.scrollTop += above - pane.clientHeight / 3;
  }
  document.querySelector(".view-pane").scrollIntoView({ block: "nearest" });
}

// ---- Search across every source ------------------------------------------------

const LISTED = 2000; // hits listed; the count goes on past them

function stopSearch() {
  session.search?.stop?.();
  session.search = null;
  delete document.body.dataset.search;
}

// Searches every decoded source for what the field holds, and lists the
// hits as they are found: in the search view, which a search typed or
// asked for shows (show), and one run again for new files or another code
// page leaves as it is.
function startSearch({ show = true } = {}) {
  stopSearch();
  const query = $("search").value;
  const pattern = searchPattern(query, { wholeWord: $("search-word").checked, matchCase: $("search-case").checked });
  // The first LISTED hits are kept to be listed; the others only counted.
  const search = { query, pattern, hits: [], lines: 0, files: new Set(), done: false, list: null, stop: null };
  session.search = search;
  if (show && session.view !== "search") setView("search");
  else if (session.view === "search") renderView();
  if (!pattern) {
    search.done = true;
    document.body.dataset.search = "done";
    showSearchStatus();
    return;
  }
  document.body.dataset.search = "running";
  const sources = session.files.filter((f) => f.result).map((f) => ({ file: f.path, bytes: f.result.source }));
  search.stop = runSearch(sources, pattern, decode, {
    listed: LISTED,
    onHits: (hits) => {
      if (session.search !== search) return;
      const listed = search.hits.length;
      for (const hit of hits) {
        search.files.add(hit.file);
        if (search.hits.length < LISTED) search.hits.push(hit);
      }
      search.lines += hits.length;
      if (search.list?.isConnected) appendHits(search.list, search.hits.slice(listed), pattern);
      showSearchStatus();
    },
    onDone: () => {
      if (session.search !== search) return;
      search.done = true;
      document.body.dataset.search = "done";
      showSearchStatus();
    },
  });
}

function showSearchStatus() {
  const status = $("search-status");
  const search = session.search;
  if (!status || !search) return;
  const { lines, files, done } = search;
  let text = `${countText(lines, "line", "lines")} in ${countText(files.size, "file", "files")}`;
  if (!search.query) text = "Type in the search field to search every source.";
  else if (!done) text += ", searching…";
  if (lines > LISTED) text += `; the first ${LISTED} are listed`;
  status.textContent = text;
}

function renderSearch(panel) {
  const heading = document.createElement("h2");
  heading.className = "view-heading";
  const search = session.search;
  heading.textContent = search?.query ? `Search for ${search.query}` : "Search";
  const status = document.createElement("p");
  status.id = "search-status";
  status.className = "search-status";
  status.setAttribute("aria-live", "polite");
  const list = document.createElement("ol");
  list.className = "hits";
  list.id = "search-hits";
  panel.replaceChildren(heading, status, list);
  if (!search) {
    status.textContent = "Type in the search field to search every source.";
    return;
  }
  search.list = list;
  appendHits(list, search.hits, search.pattern);
  showSearchStatus();
}

const SHOWN_LINE = 240; // characters of a hit's line shown around the hit

function appendHits(list, hits, pattern) {
  const fragment = document.createDocumentFragment();
  for (const hit of hits) {
    const li = document.createElement("li");
    const link = sourceLink("", hit.file, hit.line);
    link.classList.add("hit");
    link.dataset.hitFile = hit.file;
    link.dataset.hitLine = String(hit.line);
    const place = document.createElement("span");
    place.className = "hit-place";
    place.textContent = `${hit.file}:${hit.line}`;
    const text = document.createElement("code");
    text.className = "hit-text";
    // The line, cut around its first hit when it is long, the hits marked.
    let shown = hit.text;
    pattern.lastIndex = 0;
    const first = pattern.exec(shown);
    if (shown.length > SHOWN_LINE && first) {
      const from = Math.max(0, first.index - SHOWN_LINE / 3);
      shown = (from > 0 ? "…" : "") + shown.slice(from, from + SHOWN_LINE) + (from + SHOWN_LINE < hit.text.length ? "…" : "");
    }
    shown = shown.trim();
    pattern.lastIndex = 0;
    let at = 0;
    for (let m = pattern.exec(shown); m !== null; m = pattern.exec(shown)) {
      if (m.index > at) text.append(shown.slice(at, m.index));
      const mark = document.createElement("mark");
      mark.textContent = m[0];
      text.append(mark);
      at = m.index + m[0].length;
    }
    text.append(shown.slice(at));
    link.append(place, text);
    li.append(link);
    fragment.append(li);
  }
  list.append(fragment);
}

// ---- Everything as one zip ------------------------------------------------------

async function zipAll() {
  const entries = {};
  const mtime = Number.isNaN(EPOCH) ? new Date() : new Date(Math.max(EPOCH * 1000, Date.UTC(1980, 0, 1, 12)));
  const run = session.run;
  for (const f of session.files) {
    if (!f.result) continue;
    // As in batch mode, a source the command would not create is left out;
    // the plan gave every other one a name of its own.
    if (!f.result.opened) continue;
    const bytes = await sourceToSave(f, "decompile");
    if (run !== session.run) return null;
    entries[f.output] = [bytes, { level: 6, mtime }];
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
  decode = makeDecoder(session.codePages.get(session.codePage));
  if (session.map) session.map.links = null;
  renderView();
  if (session.search) startSearch({ show: false });
}

function start() {
  const select = $("code-page");
  select.addEventListener("change", () => setCodePage(select.value));
  $("files").addEventListener("change", (e) => open(fromInput(e.target, false)));
  $("folder").addEventListener("change", (e) => open(fromInput(e.target, true)));
  $("download-all").addEventListener("click", async () => {
    const button = $("download-all");
    button.disabled = true;
    try {
      const zip = await zipAll();
      if (zip) save(new Blob([zip], { type: "application/zip" }), "keldrave-sources.zip");
    } finally {
      button.disabled = session.files.length === 0 || document.body.dataset.state !== "done";
    }
  });
  $("search").addEventListener("input", startSearch);
  $("search-word").addEventListener("change", startSearch);
  $("search-case").addEventListener("change", startSearch);
  // Every link into a source: hits, the map's report and its graph.
  document.addEventListener("click", (e) => {
    const link = e.target.closest?.("[data-file][data-line]");
    if (!link) return;
    e.preventDefault();
    openSource(link.dataset.file, Number(link.dataset.line));
  });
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
    // The code pages the library reads programs in, the default chosen.
    for (const { number, characters } of features.codePages) {
      session.codePages.set(number, characters);
      const option = document.createElement("option");
      option.value = String(number);
      option.textContent = codePageLabel(number);
      option.selected = number === session.codePage;
      select.append(option);
    }
    decode = makeDecoder(session.codePages.get(session.codePage));
    $("version").textContent = `Keldrave ${features.version}`;
    document.body.dataset.module = features.simd ? "simd" : "plain";
    if (!document.body.dataset.state) document.body.dataset.state = "ready";
    renderView();
  });
}

start();
