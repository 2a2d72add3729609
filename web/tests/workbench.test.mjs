// The page's search and the map's links, without a browser: what a query
// finds line by line, and where each place the map names leads.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { makeDecoder } from "../src/codepages.js";
import { graphTarget, procedureLine, reportLinks } from "../src/map-links.js";
import { searchChunks, searchPattern } from "../src/search.js";

const latin = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
// The two letters of code page 437 that the sources below hold: 0x81 ü and
// 0xE1 ß.
const cp437Letters = new Uint32Array(128).fill(0xfffd);
cp437Letters[0x01] = 0xfc;
cp437Letters[0x61] = 0xdf;
const cp437 = makeDecoder(cp437Letters);

function find(sources, query, options) {
  const pattern = searchPattern(query, options);
  return [...searchChunks(sources, pattern, cp437)].flat().map((h) => `${h.file}:${h.line}:${h.text}`);
}

describe("search", () => {
  const sources = [
    { file: "A.FOX", bytes: latin("USE clientes\r\nSELECT clientes_b\nDO valida WITH clientes, CLIENTES\n? \"Gr\x81\xE1e\"\n") },
    { file: "b/c.fox", bytes: latin("x = clientes2\n* no line break after this one: clientes") },
  ];
  test("finds each line holding the text, once, in any case unless asked, whole words when asked", () => {
    for (const [query, options, want] of [
      ["clientes", {}, ["A.FOX:1:USE clientes", "A.FOX:2:SELECT clientes_b", "A.FOX:3:DO valida WITH clientes, CLIENTES", "b/c.fox:1:x = clientes2", "b/c.fox:2:* no line break after this one: clientes"]],
      ["CLIENTES", { matchCase: true }, ["A.FOX:3:DO valida WITH clientes, CLIENTES"]],
      ["clientes", { wholeWord: true }, ["A.FOX:1:USE clientes", "A.FOX:3:DO valida WITH clientes, CLIENTES", "b/c.fox:2:* no line break after this one: clientes"]],
      // The code page's letters: shown as CP437 gives them, word letters too.
      ["GRÜSSE", {}, []],
      ["grüß", {}, ['A.FOX:4:? "Grüße"']],
      ["gr", { wholeWord: true }, []],
      // Characters that mean something in an expression are plain text here.
      ["(", {}, []],
      ['"gr', {}, ['A.FOX:4:? "Grüße"']],
      ["s, C", {}, ["A.FOX:3:DO valida WITH clientes, CLIENTES"]],
    ]) {
      assert.deepEqual(find(sources, query, options), want, `${query} ${JSON.stringify(options)}`);
    }
    assert.equal(searchPattern(""), null);
    assert.equal(searchPattern("\n"), null);
  });

  test("counts lines alike across the chunks a large source is read in", () => {
    // 40,000 lines of 10 bytes: more than one chunk; every 997th line a hit.
    let text = "";
    for (let n = 1; n <= 40000; ++n) text += n % 997 === 0 ? `HIT ${String(n).padStart(5, "0")}\n` : "---------\n";
    const bytes = latin(text);
    const chunks = [...searchChunks([{ file: "big", bytes }], searchPattern("hit"), cp437)];
    assert.ok(chunks.length > 1, "read in more than one chunk");
    const want = [];
    for (let n = 997; n <= 40000; n += 997) want.push(`big:${n}:HIT ${String(n).padStart(5, "0")}`);
    assert.deepEqual(chunks.flat().map((h) => `${h.file}:${h.line}:${h.text}`), want);
  });
});

describe("the map's links", () => {
  // The map of the example application in docs/map.md, its facts cut to
  // what the links need.
  const map = {
    programs: [
      { id: "p0", file: "app/ADD.FOX", procedures: [], files: [{ name: "memvars", kind: "memory", line: 9 }] },
      { id: "p1", file: "app/FUNCOES.FOX", procedures: ["criar", "valida", "velho"], files: [{ name: "Cheques", kind: "database", line: 7 }, { name: "cheques", kind: "database", line: 30 }] },
      { id: "p2", file: "app/Listar.Fox", procedures: ["add"], files: [{ name: "log", kind: "alternate", line: 4 }] },
      { id: "p3", file: "app/MENU.FOX", procedures: [], files: [{ name: "cheques", kind: "index", line: 21 }, { name: "cheques", kind: "database", line: 7 }] },
      { id: "p4", file: "app/my app, old/OLD.FOX", procedures: [], files: [] },
    ],
    missing: [{ name: "ghost", called_from: [{ program: "p3", line: 20 }, { program: "p3", line: 25 }] }],
  };
  const report = [
    "Application map: 5 programs, 2 entry points, 1 missing program, 1 unresolved function, 4 files used, 1 absent",
    "",
    "Missing programs",
    "  ghost, called from",
    "    app/MENU.FOX lines 20, 25",
    "",
    "Unresolved functions",
    "  lastkey, called from",
    "    app/Listar.Fox line 8",
    "",
    "Absent files",
    "  log (alternate): app/Listar.Fox",
    "",
    "Entry points",
    "  app/MENU.FOX",
    "  app/my app, old/OLD.FOX",
    "",
    "Call tree",
    "  app/MENU.FOX",
    "    line 6: SET PROCEDURE TO funcoes -> app/FUNCOES.FOX",
    "    line 13: DO add -> app/ADD.FOX",
    "      line 6: DO criar -> PROCEDURE criar in app/FUNCOES.FOX",
    "    line 15: DO listar WITH ... -> app/Listar.Fox",
    "      line 5: DO add -> PROCEDURE add in app/Listar.Fox (see above)",
    "    line 20: DO ghost -> MISSING",
    "  app/my app, old/OLD.FOX",
    "",
    "Targets named by a macro or an expression",
    "  app/MENU.FOX line 18: DO &prog",
    "",
    "Not reached from an entry point",
    "  PROCEDURE velho in app/FUNCOES.FOX",
    "  app/ADD.FOX line 3 is no file",
    "",
    "Files used",
    "  cheques (database): app/FUNCOES.FOX, app/MENU.FOX",
    "    written Cheques, cheques",
    "    on disk: app/CHEQUES.DBF",
    "    2 records, fields: NUMERO N 6, NOME C 30",
    "  memvars (memory): app/ADD.FOX, app/my app, old/OLD.FOX",
    "    on disk: app/MEMVARS.MEM",
    "  log (alternate): app/Listar.Fox",
    "    absent",
    "",
    "Programs",
    "  app/MENU.FOX  complete",
    "  app/my app, old/OLD.FOX  failed: Malformed code block length",
    "",
  ].join("\n");

  test("each place in the report leads to its file and line, a call to the file of the block above it", () => {
    const lines = report.split("\n");
    const found = [];
    reportLinks(report, map).forEach((links, n) => {
      for (const { start, end, ...to } of links) found.push([lines[n].slice(start, end), to]);
    });
    const at = (file, line) => ({ file, line });
    assert.deepEqual(found, [
      ["app/MENU.FOX", at("app/MENU.FOX", 20)],
      ["20", at("app/MENU.FOX", 20)],
      ["25", at("app/MENU.FOX", 25)],
      ["app/Listar.Fox", at("app/Listar.Fox", 8)],
      ["8", at("app/Listar.Fox", 8)],
      ["app/Listar.Fox", at("app/Listar.Fox", 4)],
      ["app/MENU.FOX", at("app/MENU.FOX", 1)],
      ["app/my app, old/OLD.FOX", at("app/my app, old/OLD.FOX", 1)],
      ["app/MENU.FOX", at("app/MENU.FOX", 1)],
      ["line 6", at("app/MENU.FOX", 6)],
      ["app/FUNCOES.FOX", at("app/FUNCOES.FOX", 1)],
      ["line 13", at("app/MENU.FOX", 13)],
      ["app/ADD.FOX", at("app/ADD.FOX", 1)],
      ["line 6", at("app/ADD.FOX", 6)],
      ["PROCEDURE criar in app/FUNCOES.FOX", { file: "app/FUNCOES.FOX", procedure: "criar" }],
      ["line 15", at("app/MENU.FOX", 15)],
      ["app/Listar.Fox", at("app/Listar.Fox", 1)],
      ["line 5", at("app/Listar.Fox", 5)],
      ["PROCEDURE add in app/Listar.Fox", { file: "app/Listar.Fox", procedure: "add" }],
      ["line 20", at("app/MENU.FOX", 20)],
      ["app/my app, old/OLD.FOX", at("app/my app, old/OLD.FOX", 1)],
      ["app/MENU.FOX line 18", at("app/MENU.FOX", 18)],
      ["PROCEDURE velho in app/FUNCOES.FOX", { file: "app/FUNCOES.FOX", procedure: "velho" }],
      // Each user at the first line that uses the file, the name in any case.
      ["app/FUNCOES.FOX", at("app/FUNCOES.FOX", 7)],
      ["app/MENU.FOX", at("app/MENU.FOX", 7)],
      ["app/ADD.FOX", at("app/ADD.FOX", 9)],
      ["app/my app, old/OLD.FOX", at("app/my app, old/OLD.FOX", 1)],
      ["app/Listar.Fox", at("app/Listar.Fox", 4)],
      ["app/MENU.FOX", at("app/MENU.FOX", 1)],
      ["app/my app, old/OLD.FOX", at("app/my app, old/OLD.FOX", 1)],
    ]);
  });

  test("a graph's node leads to its program, procedure or missing program's first caller", () => {
    for (const [node, want] of [
      ["p0", { file: "app/ADD.FOX", line: 1 }],
      ["p1.2", { file: "app/FUNCOES.FOX", procedure: "valida" }],
      ["p1.4", null],
      ["p9", null],
      ["missing0", { file: "app/MENU.FOX", line: 20 }],
      ["missing1", null],
      ["cluster_p1", null],
    ]) {
      assert.deepEqual(graphTarget(node, map), want, node);
    }
  });

  test("a procedure's line is where its PROCEDURE line stands, in any case", () => {
    const source = latin("*\n*   FUNCOES.PRG\nRETURN\n\nPROCEDURE criar\nRETURN\n* PROCEDURE valida\nprocedure VALIDA  \r\nRETURN\nPROCEDURE velhos\n");
    for (const [name, want] of [["criar", 5], ["valida", 8], ["velho", 1], ["none", 1]]) assert.equal(procedureLine(source, name), want, name);
  });
});
