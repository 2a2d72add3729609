// The page's own texts, without a browser: the fixed date, the colouring of
// a line and the text of a code page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { epochFrom } from "../src/epoch.js";
import { highlightLine } from "../src/highlight.js";
import { codePageLabel, makeDecoder } from "../src/codepages.js";

test("?epoch=N fixes the date only for a whole number", () => {
  for (const [search, want] of [["?epoch=0", 0], ["?epoch=634053909", 634053909], ["?epoch=-1", -1]]) {
    assert.equal(epochFrom(search), want, search);
  }
  for (const search of ["", "?epoch=", "?epoch=%2B5", "?epoch=1.5", "?epoch=1e3", "?epoch=now"]) assert.ok(Number.isNaN(epochFrom(search)), search);
});

test("a line is coloured as keywords, names, strings, numbers and comments", () => {
  const kinds = (line) => highlightLine(line).filter(([k]) => k !== null);
  assert.deepEqual(kinds('@ 10,5 SAY "a && b" + [it\'s]'), [
    ["num", "10"],
    ["num", "5"],
    ["kw", "SAY"],
    ["str", '"a && b"'],
    ["str", "[it's]"],
  ]);
  assert.deepEqual(kinds("total = total + 1.50  && running sum"), [
    ["name", "total"],
    ["name", "total"],
    ["num", "1.50"],
    ["com", "&& running sum"],
  ]);
  assert.deepEqual(kinds("IF .NOT. EOF() .AND. x2"), [["kw", "IF"], ["kw", ".NOT."], ["kw", "EOF"], ["kw", ".AND."], ["name", "x2"]]);
  assert.deepEqual(kinds("   * a comment line"), [["com", "   * a comment line"]]);
  assert.deepEqual(kinds("NOTE so is this"), [["com", "NOTE so is this"]]);
  // Every character of the line is in exactly one run.
  const line = 'DO WHILE .T. "unclosed';
  assert.equal(highlightLine(line).map(([, t]) => t).join(""), line);
});

test("a code page's characters show the bytes from 0x80, and bytes below are themselves", () => {
  // The characters of bytes 0x80 and 0xFF as the library's table of 866
  // gives them, U+FFFD for the others.
  const characters = new Uint32Array(128).fill(0xfffd);
  characters[0] = 0x0410;
  characters[127] = 0x00a0;
  const bytes = new Uint8Array([0x41, 0x0a, 0x80, 0xff, 0x81, 0x1b, 0x7f]);
  const cp866 = makeDecoder(characters);
  for (const [start, end, want] of [
    [0, bytes.length, "A\nА\u00a0\ufffd\u001b\u007f"],
    [2, 3, "А"],
    [5, 7, "\u001b\u007f"],
    [3, 3, ""],
  ]) {
    assert.equal(cp866(bytes, start, end), want, `${start}..${end}`);
  }
  assert.equal(makeDecoder()(bytes), "A\n\u0080\u00ff\u0081\u001b\u007f", "no table: the bytes' own numbers");
  assert.deepEqual([437, 1252, 999].map(codePageLabel), ["437 (DOS, US)", "1252 (Windows, Western Europe)", "999"]);
});
