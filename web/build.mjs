// Bundles the page into one self-contained HTML file: the WebAssembly module
// and the worker's script inside the page's own text, the page's script and
// its styles inlined.
//
//   node build.mjs --module build-web/web/keldrave_module.js \
//                  --module-simd build-web/web/keldrave_module_simd.js \
//                  --node-modules DIR --version 1.0.0 --out build-web/keldrave.html
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: args } = parseArgs({
  options: {
    module: { type: "string" },
    "module-simd": { type: "string" },
    "node-modules": { type: "string", default: path.join(here, "node_modules") },
    version: { type: "string", default: "" },
    out: { type: "string" },
  },
});
if (!args.module || !args["module-simd"] || !args.out) {
  console.error(
    "usage: node build.mjs --module keldrave_module.js --module-simd keldrave_module_simd.js [--node-modules DIR] [--version V] --out keldrave.html",
  );
  process.exit(2);
}
const nodeModules = path.resolve(args["node-modules"]);
const esbuild = createRequire(path.join(nodeModules, "x.js"))("esbuild");
const modules = {
  "keldrave-module": path.resolve(args.module),
  "keldrave-wasm": path.resolve(args.module).replace(/\.js$/, ".wasm"),
  "keldrave-module-simd": path.resolve(args["module-simd"]),
  "keldrave-wasm-simd": path.resolve(args["module-simd"]).replace(/\.js$/, ".wasm"),
};

// The modules' scripts and their bytes, as imports of the worker's.
const modulePlugin = {
  name: "keldrave-module",
  setup(build) {
    build.onResolve({ filter: /^keldrave-(module|wasm)(-simd)?$/ }, (found) => ({ path: modules[found.path] }));
  },
};

const common = {
  bundle: true,
  write: false,
  format: "iife",
  minify: true,
  legalComments: "none",
  target: ["chrome100", "firefox100", "safari15"],
  nodePaths: [nodeModules],
  absWorkingDir: here,
  logLevel: "warning",
  charset: "utf8",
};

async function bundle(entry, extra = {}) {
  const result = await esbuild.build({ ...common, entryPoints: [path.join(here, "src", entry)], ...extra });
  return result.outputFiles[0].text;
}

const worker = await bundle("worker.js", { plugins: [modulePlugin], loader: { ".wasm": "binary" }, platform: "browser" });
const main = await bundle("main.js", {
  platform: "browser",
  define: { "import.meta.url": "undefined" },
});
const style = readFileSync(path.join(here, "src", "page.css"), "utf8");

// Inside a script element "<!--" changes how the rest is read. It only
// occurs within string literals here (Graphviz's texts), where \x3C is the
// same "<"; a "</script" would end the element early, and esbuild already
// writes it as "<\/script".
const inlined = (script) => script.replace(/<!--/g, "\\x3C!--");
const workerText = inlined(worker);
const mainText = inlined(main);
for (const [what, text, bad] of [
  ["worker script", workerText, /<\/script|<!--|\u0000/i],
  ["page script", mainText, /<\/script|<!--|\u0000/i],
  ["styles", style, /<\/style/i],
]) {
  const found = bad.exec(text);
  if (found) {
    console.error(`build.mjs: the ${what} holds ${JSON.stringify(found[0])}, which cannot be inlined`);
    process.exit(1);
  }
}

const template = readFileSync(path.join(here, "src", "page.html"), "utf8");
const page = template
  .replace("/*STYLE*/", () => style)
  .replace("/*WORKER*/", () => workerText)
  .replace("/*MAIN*/", () => mainText)
  .replace("<title>", () => `<meta name="generator" content="Keldrave ${args.version}">\n<title>`);
writeFileSync(args.out, page);
console.log(`${path.basename(args.out)}: ${page.length} characters, ${Buffer.byteLength(page)} bytes`);
