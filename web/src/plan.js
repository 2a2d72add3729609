// The run's plan for what was opened: which files are decoded, in which
// order and under which source names, and which are left out. This module
// is the page's one user of the naming rules in naming.js.
import { comparePaths, isCompiledName, sourcePath } from "./naming.js";

export const SKIPPED_REASON = "not a compiled program: its name does not end in .fox";

// entries: [{ path, file, picked }], picked for a file chosen or dropped by
// itself rather than found in a folder. Gives the files to decode
// [{ path, output, file }], the picked files that are not compiled programs
// by name [{ path, reason }], how many files of the folders were left out,
// and every file that is no compiled program [{ path, file }], in which the
// map looks for the files the programs use.
export function planRun(entries) {
  const compiled = [];
  const skipped = [];
  const others = [];
  let leftOut = 0;
  for (const entry of entries) {
    if (isCompiledName(entry.path)) compiled.push(entry);
    else if (entry.picked) skipped.push(entry);
    else ++leftOut;
    if (!isCompiledName(entry.path)) others.push(entry);
  }
  others.sort((a, b) => comparePaths(a.path, b.path));
  compiled.sort((a, b) => comparePaths(a.path, b.path));
  skipped.sort((a, b) => comparePaths(a.path, b.path));
  return {
    files: compiled.map((e) => ({ path: e.path, output: sourcePath(e.path), file: e.file })),
    skipped: skipped.map((e) => ({ path: e.path, reason: SKIPPED_REASON })),
    leftOut,
    others: others.map((e) => ({ path: e.path, file: e.file })),
  };
}
