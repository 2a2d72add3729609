// Search across every decoded source, a slice of work at a time, so that
// the page answers while it reads an application of any size.

// A word's letters: what may not stand beside a whole-word hit.
const WORD = "[\\p{L}\\p{N}_]";

// The expression that finds the query: in any letter case unless matchCase,
// and with no letter, digit or _ on either side when wholeWord. A query of
// no character (or of line breaks alone, which no line holds) finds nothing: null.
export function searchPattern(query, { wholeWord = false, matchCase = false } = {}) {
  const text = query.replace(/[\r\n]/g, "");
  if (text === "") return null;
  const body = text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return new RegExp(wholeWord ? `(?<!${WORD})${body}(?!${WORD})` : body, matchCase ? "gu" : "giu");
}

const CHUNK = 1 << 18; // bytes of a source decoded and searched at a time

// The lines of each source that hold the pattern, one chunk of whole lines
// at a time: yields the hits of each chunk ([] for a chunk without any), each
// { file, line (1-based), text (the line without its line break) }.
// sources: [{ file, bytes }]; decode(bytes, start, end) gives the text shown
// for the bytes, one character for each byte, so that lines count alike.
export function* searchChunks(sources, pattern, decode) {
  for (const { file, bytes } of sources) {
    let line = 1; // the line the chunk starts on
    for (let start = 0; start < bytes.length; ) {
      let end = Math.min(bytes.length, start + CHUNK);
      if (end < bytes.length) {
        const lineEnd = bytes.indexOf(10, end - 1);
        end = lineEnd < 0 ? bytes.length : lineEnd + 1;
      }
      const text = decode(bytes, start, end);
      const hits = [];
      let lineStart = 0; // where `line` starts in the text
      pattern.lastIndex = 0;
      for (let m = pattern.exec(text); m !== null; m = pattern.exec(text)) {
        for (let i = text.indexOf("\n", lineStart); i >= 0 && i < m.index; i = text.indexOf("\n", lineStart)) {
          ++line;
          lineStart = i + 1;
        }
        let lineEnd = text.indexOf("\n", m.index);
        if (lineEnd < 0) lineEnd = text.length;
        const shown = text.slice(lineStart, lineEnd);
        hits.push({ file, line, text: shown.endsWith("\r") ? shown.slice(0, -1) : shown });
        // One hit for a line, however often it holds the text.
        pattern.lastIndex = lineEnd;
      }
      for (let i = text.indexOf("\n", lineStart); i >= 0; i = text.indexOf("\n", i + 1)) ++line;
      yield hits;
      start = end;
    }
  }
}

// Runs a search in slices of about `budget` milliseconds; while fewer than
// `listed` hits were found, a slice also ends at `enough` hits, so that the
// first hits are shown at once and no slice has more to list than a frame
// draws. Hands each slice's hits to onHits(hits) and calls onDone() at the
// end. The first slice runs at once. Returns a function that stops the search.
export function runSearch(sources, pattern, decode, { onHits, onDone, budget = 12, enough = 100, listed = Infinity }) {
  const chunks = searchChunks(sources, pattern, decode);
  const channel = new MessageChannel();
  let stopped = false;
  let total = 0;
  const slice = () => {
    if (stopped) return;
    const until = performance.now() + budget;
    const found = [];
    for (;;) {
      const next = chunks.next();
      if (next.done) {
        if (found.length) onHits(found);
        stopped = true;
        channel.port1.close();
        onDone();
        return;
      }
      for (const hit of next.value) found.push(hit);
      if ((total + found.length < listed && found.length >= enough) || performance.now() >= until) break;
    }
    total += found.length;
    if (found.length) onHits(found);
    channel.port2.postMessage(0);
  };
  channel.port1.onmessage = slice;
  slice();
  return () => {
    stopped = true;
    channel.port1.close();
  };
}
