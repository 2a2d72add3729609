// The call graph drawn from the DOT text the library writes, by Graphviz
// built to WebAssembly and bundled into the page.
import { instance } from "@viz-js/viz";

let viz = null;

export async function renderGraph(into, dot) {
  viz ??= await instance();
  const svg = viz.renderSVGElement(dot);
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", "Call graph");
  into.replaceChildren(svg);
}
