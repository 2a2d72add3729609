// The run's plan for what was opened: which files are decoded, in which
// order and under which source names, and which are left out. The order
// and the names are the library's batch plan, as the command's batch mode
// has them for the folder opened.

export const SKIPPED_REASON = "not a compiled program: its name does not end in .fox";

// A compiled program's name ends in .fox, in any letter case, as batch mode
// takes a folder's files.
function isCompiledName(name) {
  return /\.fox$/i.test(name);
}

// entries: [{ path, file, picked }], picked for a file chosen or dropped by
// itself rather than found in a folder; planBatch(paths) gives the library's
// plan for the compiled files' paths, [{ input, output, sameNameAs }] in the
// order of batch mode's lines. Gives the files to decode
// [{ path, output, sameNameAs, file }], the picked files that are not
// compiled programs by name [{ path, reason }] in the order of their paths,
// how many files of the folders were left out, and every file that is no
// compiled program [{ path, file }], in which the map looks for the files
// the programs use.
export async function planRun(entries, planBatch) {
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
  const byPath = (a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0);
  others.sort(byPath);
  const planned = compiled.length ? await planBatch(compiled.map((e) => e.path)) : [];
  skipped.sort(byPath);
  return {
    files: planned.map(({ input, output, sameNameAs }) => ({ path: compiled[input].path, output, sameNameAs, file: compiled[input].file })),
    skipped: skipped.map((e) => ({ path: e.path, reason: SKIPPED_REASON })),
    leftOut,
    others: others.map((e) => ({ path: e.path, file: e.file })),
  };
}
