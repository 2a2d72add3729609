// Where the application map leads: each place the map's report names, and
// each program, procedure and missing program drawn in its graph, as a
// compiled file and a line of that file's decoded source. A procedure's line
// is found in its source when the link is followed ({ file, procedure }).

const SECTIONS = new Set([
  "Missing programs",
  "Unresolved functions",
  "Absent files",
  "Entry points",
  "Call tree",
  "Targets named by a macro or an expression",
  "Not reached from an entry point",
  "Files used",
  "Programs",
]);
const KINDS = "database|index|format|report|label|memory|alternate|other";

// The report's links, line by line: an array holding for line n (0-based)
// its links [{ start, end, file, line } or { start, end, file, procedure }]
// in order, or undefined for a line without any.
export function reportLinks(text, map) {
  const files = new Set(map.programs.map((p) => p.file));
  const firstUse = new Map(); // file, name and kind of a file used: the first line that uses it
  for (const p of map.programs) {
    for (const f of p.files) {
      const key = `${p.file}\0${f.name.toLowerCase()}\0${f.kind}`;
      if (!firstUse.has(key)) firstUse.set(key, f.line);
    }
  }
  // The target of a call or an entry of "Never called": a program (its
  // first line) or a procedure in one.
  const target = (shown, at) => {
    if (files.has(shown)) return { start: at, end: at + shown.length, file: shown, line: 1 };
    const m = /^PROCEDURE (.*?) in (.+)$/.exec(shown);
    if (m && files.has(m[2])) return { start: at, end: at + shown.length, file: m[2], procedure: m[1] };
    return null;
  };
  const links = [];
  const inTree = []; // the call tree: the file whose calls stand at each depth
  let section = "";
  text.split("\n").forEach((raw, n) => {
    const line = raw.replace(/\r$/, "");
    if (SECTIONS.has(line)) {
      section = line;
      return;
    }
    const found = [];
    let m;
    if ((section === "Missing programs" || section === "Unresolved functions") && (m = /^ {4}(.+) lines? ([0-9, ]+)$/.exec(line)) && files.has(m[1])) {
      // "    FILE line 20" or "    FILE lines 20, 31": the file and each line.
      let at = line.length - m[2].length;
      const numbers = m[2].split(", ");
      found.push({ start: 4, end: 4 + m[1].length, file: m[1], line: Number(numbers[0]) });
      for (const number of numbers) {
        found.push({ start: at, end: at + number.length, file: m[1], line: Number(number) });
        at += number.length + 2;
      }
    } else if ((section === "Entry points" || section === "Programs") && (m = /^ {2}(\S.*?)(?: {2}.*)?$/.exec(line))) {
      if (files.has(m[1])) found.push({ start: 2, end: 2 + m[1].length, file: m[1], line: 1 });
      else if (files.has(line.slice(2))) found.push({ start: 2, end: line.length, file: line.slice(2), line: 1 });
    } else if (section === "Call tree" && (m = /^( +)line ([0-9]+): (.*)$/.exec(line))) {
      // A call: its line in the file of the block above it, and its target.
      const depth = m[1].length / 2;
      const from = inTree[depth - 1];
      if (from) found.push({ start: m[1].length, end: m[1].length + 5 + m[2].length, file: from, line: Number(m[2]) });
      const arrow = m[3].lastIndexOf(" -> ");
      inTree.length = depth;
      if (arrow >= 0) {
        const shown = m[3].slice(arrow + 4).replace(/ \(see above\)$/, "");
        const to = target(shown, line.length - m[3].length + arrow + 4);
        if (to) found.push(to);
        inTree[depth] = to?.file;
      }
    } else if (section === "Call tree" && /^ {2}\S/.test(line) && files.has(line.slice(2))) {
      inTree.length = 0;
      inTree[1] = line.slice(2);
      found.push({ start: 2, end: line.length, file: line.slice(2), line: 1 });
    } else if (section === "Targets named by a macro or an expression" && (m = /^ {2}(.+?) line ([0-9]+): /.exec(line))) {
      if (files.has(m[1])) found.push({ start: 2, end: m[0].length - 2, file: m[1], line: Number(m[2]) });
    } else if (section === "Not reached from an entry point" && line.startsWith("  ")) {
      const to = target(line.slice(2), 2);
      if (to) found.push(to);
    } else if ((section === "Files used" || section === "Absent files") && (m = new RegExp(`^ {2}(.*) \\((${KINDS})\\): (.+)$`).exec(line))) {
      // "  NAME (KIND): FILE, FILE": each file at the first line that uses it.
      const name = m[1].toLowerCase();
      let piece = "";
      let pieceStart = line.length - m[3].length;
      for (const part of m[3].split(", ")) {
        piece = piece ? `${piece}, ${part}` : part;
        if (files.has(piece)) {
          const use = firstUse.get(`${piece}\0${name}\0${m[2]}`) ?? 1;
          found.push({ start: pieceStart, end: pieceStart + piece.length, file: piece, line: use });
          pieceStart += piece.length + 2;
          piece = "";
        }
      }
    }
    if (found.length) links[n] = found.sort((a, b) => a.start - b.start);
  });
  return links;
}

// Where a node of the graph leads, by its name in the DOT text: "p3" is the
// fourth program, "p3.2" its second procedure, "missing0" the first missing
// program (at its first caller); null for anything else.
export function graphTarget(node, map) {
  let m = /^p([0-9]+)(?:\.([0-9]+))?$/.exec(node);
  if (m) {
    const program = map.programs[Number(m[1])];
    if (!program) return null;
    if (m[2] === undefined) return { file: program.file, line: 1 };
    const procedure = program.procedures[Number(m[2]) - 1];
    return procedure === undefined ? null : { file: program.file, procedure };
  }
  m = /^missing([0-9]+)$/.exec(node);
  const site = m ? map.missing[Number(m[1])]?.called_from[0] : undefined;
  const caller = site ? map.programs.find((p) => p.id === site.program) : undefined;
  return caller ? { file: caller.file, line: site.line } : null;
}

// The 1-based line of `PROCEDURE name` in a decoded source, in any letter
// case; 1 when the source has no such line.
export function procedureLine(bytes, name) {
  const wanted = name.toLowerCase();
  let line = 1;
  for (let start = 0; start < bytes.length; ++line) {
    let end = bytes.indexOf(10, start);
    if (end < 0) end = bytes.length;
    // "PROCEDURE " and the name, and nothing but spaces after it.
    if (end - start > 10 && (bytes[start] | 0x20) === 0x70) {
      let text = "";
      for (let i = start; i < end && i < start + 10 + wanted.length + 64; ++i) text += String.fromCharCode(bytes[i]);
      const m = /^PROCEDURE\s+(\S+)\s*$/i.exec(text.replace(/\r$/, ""));
      if (m && m[1].toLowerCase() === wanted) return line;
    }
    start = end + 1;
  }
  return 1;
}
