// FoxBASE colouring of one source line, as the decompiler writes it:
// keywords in capitals, names in small letters, strings in "", '' or [],
// comments as * or NOTE lines and && tails, and numbers.
const TOKEN =
  /("[^"]*"?|'[^']*'?|\[[^\]]*\]?)|(&&.*$)|(\b[0-9]+(?:\.[0-9]+)?\b|\.[0-9]+\b)|(\.(?:AND|OR|NOT|T|F|Y|N)\.)|([A-Z_][A-Z0-9_]*\b)|([a-z_][A-Za-z0-9_]*\b)/g;
const KINDS = [null, "str", "com", "num", "kw", "kw", "name"];

// The line as runs of [kind, text]; kind null for plain text.
export function highlightLine(text) {
  const trimmed = text.trimStart();
  if (trimmed.startsWith("*") || /^NOTE\b/.test(trimmed)) return [["com", text]];
  const runs = [];
  let at = 0;
  TOKEN.lastIndex = 0;
  for (let m; (m = TOKEN.exec(text)) !== null; ) {
    if (m.index > at) runs.push([null, text.slice(at, m.index)]);
    let kind = null;
    for (let k = 1; k < KINDS.length; ++k) {
      if (m[k] !== undefined) {
        kind = KINDS[k];
        break;
      }
    }
    runs.push([kind, m[0]]);
    at = m.index + m[0].length;
    if (m[0].length === 0) TOKEN.lastIndex++;
  }
  if (at < text.length) runs.push([null, text.slice(at)]);
  return runs;
}
