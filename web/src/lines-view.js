// Texts shown as lines. A source or a transcript is drawn as numbered lines
// a screenful at a time, so that a text of any size stays quick to scroll;
// the map's report wraps its lines and carries links into the sources.
import { highlightLine } from "./highlight.js";

// The offset of each line's first byte, and how many lines there are (a
// text that ends with a line break has no line behind it).
function lineStarts(bytes) {
  const starts = [0];
  for (let i = bytes.indexOf(10); i >= 0; i = bytes.indexOf(10, i + 1)) starts.push(i + 1);
  const count = starts[starts.length - 1] === bytes.length ? starts.length - 1 : starts.length;
  return { starts, count };
}

// bytes: the stored text; decode: bytes to the text shown; colour: FoxBASE
// colouring; current: the 1-based line the view was opened at, scrolled to
// and marked (aria-current), or 0.
export function numberedLines(bytes, { decode, colour = false, current = 0 }) {
  const { starts, count } = lineStarts(bytes);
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
  const marked = current >= 1 && current <= count ? current : 0;
  let lineHeight = 0;
  let scrolled = marked === 0;
  const draw = () => {
    if (!lineHeight) {
      const probe = document.createElement("span");
      probe.textContent = "X";
      probe.className = "line";
      shown.replaceChildren(probe);
      lineHeight = probe.getBoundingClientRect().height || 18;
      inner.style.height = `${count * lineHeight}px`;
    }
    // The marked line a third of the way down, once the box has its size.
    if (!scrolled && outer.clientHeight > 0) {
      outer.scrollTop = Math.max(0, (marked - 1) * lineHeight - outer.clientHeight / 3);
      scrolled = true;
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
      if (n + 1 === marked) {
        line.classList.add("current");
        line.setAttribute("aria-current", "true");
      }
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

// A link that opens a compiled file's source at a line.
export function sourceLink(text, file, line) {
  const a = document.createElement("a");
  a.href = "#";
  a.className = "source-link";
  a.dataset.file = file;
  a.dataset.line = String(line);
  a.textContent = text;
  return a;
}

const BLOCK = 200; // report lines drawn together once they come near the view

// The report: lines that wrap at the view's width, with the links
// linksOf(n) gives for line n ([{ start, end, file, line }] in order). The
// lines are drawn a block at a time as they come near the view, so a long
// report builds no node for the lines nobody looks at.
export function wrappedLines(text, linksOf) {
  const all = text.split("\n");
  if (all.length && all[all.length - 1] === "") all.pop();
  const outer = document.createElement("div");
  outer.className = "report";
  outer.tabIndex = 0;
  outer.setAttribute("role", "region");
  outer.setAttribute("aria-label", "Report");
  outer.dataset.lines = String(all.length);
  const fill = (block) => {
    const first = Number(block.dataset.first);
    const fragment = document.createDocumentFragment();
    for (let n = first; n < Math.min(all.length, first + BLOCK); ++n) {
      const line = document.createElement("div");
      line.className = "line";
      const shown = all[n].replace(/\r$/, "");
      let at = 0;
      for (const link of linksOf(n)) {
        if (link.start > at) line.append(shown.slice(at, link.start));
        line.append(sourceLink(shown.slice(link.start, link.end), link.file, link.line));
        at = link.end;
      }
      line.append(shown.slice(at) || (at === 0 ? "\u200b" : ""));
      fragment.append(line);
    }
    block.style.height = "";
    block.replaceChildren(fragment);
    block.dataset.drawn = "true";
  };
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        observer.unobserve(entry.target);
        fill(entry.target);
      }
    },
    { root: outer, rootMargin: "100% 0px" },
  );
  for (let first = 0; first < all.length; first += BLOCK) {
    const block = document.createElement("div");
    block.className = "report-block";
    block.dataset.first = String(first);
    block.style.height = `${Math.min(BLOCK, all.length - first) * 1.35}em`;
    outer.append(block);
    observer.observe(block);
  }
  return outer;
}
