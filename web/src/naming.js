// Which opened files are compiled programs, and where their sources go:
// the same rules batch mode follows for OUTDIR.

// A compiled program's name ends in .fox, in any letter case.
export function isCompiledName(name) {
  return /\.fox$/i.test(name);
}

// The source's path for a compiled file's: the extension replaced by .PRG
// when it is written in capitals (no small letter, at least one capital),
// else by .prg; a name without an extension gains .prg.
export function sourcePath(path) {
  const slash = path.lastIndexOf("/");
  const dot = path.lastIndexOf(".");
  if (dot <= slash) return path + ".prg";
  const extension = path.slice(dot + 1);
  const capitals = !/[a-z]/.test(extension) && /[A-Z]/.test(extension);
  return path.slice(0, dot) + (capitals ? ".PRG" : ".prg");
}

// Paths in the order batch mode reports them: by name within a folder,
// byte for byte, a folder's files before the folders below it.
export function comparePaths(a, b) {
  const as = a.split("/");
  const bs = b.split("/");
  const n = Math.min(as.length, bs.length);
  for (let i = 0; i < n; ++i) {
    const lastA = i === as.length - 1;
    const lastB = i === bs.length - 1;
    if (as[i] === bs[i] && lastA === lastB) continue;
    if (lastA !== lastB) return lastA ? -1 : 1;
    return as[i] < bs[i] ? -1 : as[i] > bs[i] ? 1 : 0;
  }
  return as.length - bs.length;
}
