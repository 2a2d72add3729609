// The call graph drawn from the DOT text the library writes, by Graphviz
// built to WebAssembly and bundled into the page, fitted to its box, zoomed
// and panned with the mouse, touch or its buttons; each node that leads
// into a source is a link (data-file, data-line).
import Panzoom from "@panzoom/panzoom";
import { instance } from "@viz-js/viz";

let viz = null;

const STEP = 1.25; // a zoom button's factor
const MOVED = 5; // pixels a pointer may move and still click a node

// into: the graph's box; targetOf(node name) gives { file, line } or null.
export async function renderGraph(into, dot, targetOf) {
  viz ??= await instance();
  const svg = viz.renderSVGElement(dot);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", "Call graph");
  // The drawing takes its box's width and keeps its proportions.
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.classList.add("graph-drawing");
  for (const node of svg.querySelectorAll("g.node")) {
    const name = node.querySelector("title")?.textContent ?? "";
    const target = targetOf(name);
    if (!target) continue;
    const label = [...node.querySelectorAll("text")].map((t) => t.textContent).join(" ");
    node.classList.add("graph-link");
    node.dataset.file = target.file;
    node.dataset.line = String(target.line);
    node.setAttribute("role", "link");
    node.setAttribute("tabindex", "0");
    node.setAttribute("aria-label", `${label}: open ${target.file} at line ${target.line}`);
  }

  const stage = document.createElement("div");
  stage.className = "graph-stage";
  stage.append(svg);
  const tools = document.createElement("div");
  tools.className = "graph-tools";
  const button = (id, text, label) => {
    const b = document.createElement("button");
    b.type = "button";
    b.id = id;
    b.textContent = text;
    b.setAttribute("aria-label", label);
    tools.append(b);
    return b;
  };
  const zoomIn = button("graph-zoom-in", "+", "Zoom in");
  const zoomOut = button("graph-zoom-out", "−", "Zoom out");
  const reset = button("graph-reset", "Fit", "Fit the graph to its box");
  into.replaceChildren(tools, stage);

  const panzoom = Panzoom(svg, { maxScale: 40, minScale: 0.2, step: 0.2, cursor: "grab" });
  stage.addEventListener("wheel", (e) => panzoom.zoomWithWheel(e));
  zoomIn.addEventListener("click", () => panzoom.zoom(panzoom.getScale() * STEP, { animate: true }));
  zoomOut.addEventListener("click", () => panzoom.zoom(panzoom.getScale() / STEP, { animate: true }));
  reset.addEventListener("click", () => panzoom.reset());
  // A drag pans: the click that ends it opens nothing.
  let down = null;
  stage.addEventListener("pointerdown", (e) => (down = [e.clientX, e.clientY]), true);
  stage.addEventListener(
    "click",
    (e) => {
      if (down && Math.hypot(e.clientX - down[0], e.clientY - down[1]) > MOVED) e.stopPropagation();
      down = null;
    },
    true,
  );
  // A node reached by Tab opens with Enter, as a link does.
  stage.addEventListener("keydown", (e) => {
    const node = e.target.closest?.(".graph-link");
    if (node && e.key === "Enter") node.dispatchEvent(new MouseEvent("click", { bubbles: true }));
  });
  return panzoom;
}
