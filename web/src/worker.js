// The page's worker: the library, built to WebAssembly, decodes one file per
// message. Its bytes travel inside this script, so nothing is fetched.
import createPlain from "keldrave-module";
import plainBinary from "keldrave-wasm";
import createSimd from "keldrave-module-simd";
import simdBinary from "keldrave-wasm-simd";

// The build with vector instructions where the browser takes it (a module
// whose one function makes a vector and counts its bits), else the plain one. ?simd=0 on the
// page's address asks for the plain one.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);
const simd = self.name !== "plain" && WebAssembly.validate(SIMD_PROBE);
const create = simd ? createSimd : createPlain;
const ready = create({ wasmBinary: simd ? simdBinary : plainBinary, print: () => {}, printErr: () => {} });

function transferables(result) {
  return [result.source.buffer, result.console.buffer];
}

const opened = ready.then((keldrave) => new keldrave.Application());

self.onmessage = async (event) => {
  const job = event.data;
  const keldrave = await ready;
  const app = await opened;
  try {
    if (job.kind === "clear") {
      app.clear(job.opening);
      self.postMessage({ id: job.id, kind: job.kind, result: true });
    } else if (job.kind === "decompile") {
      const r = app.decompile(new Uint8Array(job.bytes), job.input, job.output, job.epoch, job.opening, job.index);
      self.postMessage({ id: job.id, kind: job.kind, result: r }, transferables(r));
    } else if (job.kind === "plan") {
      self.postMessage({ id: job.id, kind: job.kind, result: keldrave.plan(job.paths) });
    } else if (job.kind === "sameName") {
      self.postMessage({ id: job.id, kind: job.kind, result: keldrave.sameNameDetail(job.keeper, job.output) });
    } else if (job.kind === "line") {
      self.postMessage({ id: job.id, kind: job.kind, result: keldrave.batchLine(job.outcome, job.path, job.detail) });
    } else if (job.kind === "summary") {
      self.postMessage({ id: job.id, kind: job.kind, result: keldrave.batchSummary(...job.counts, job.seconds) });
    } else if (job.kind === "save") {
      const r = keldrave.sourceToSave(new Uint8Array(job.bytes), job.input, job.output, job.epoch, job.page, job.crlf, job.salvaged);
      self.postMessage({ id: job.id, kind: job.kind, result: r }, [r.source.buffer]);
    } else if (job.kind === "salvage" && typeof keldrave.salvage === "function") {
      const r = keldrave.salvage(new Uint8Array(job.bytes), job.input, job.output, job.epoch);
      self.postMessage({ id: job.id, kind: job.kind, result: r }, transferables(r));
    } else if (job.kind === "list" && typeof keldrave.list === "function") {
      const r = keldrave.list(new Uint8Array(job.bytes));
      self.postMessage({ id: job.id, kind: job.kind, result: r }, [r.listing.buffer]);
    } else if (job.kind === "file" && typeof app.file === "function") {
      app.file(new Uint8Array(job.head), job.path, job.size, job.opening);
      self.postMessage({ id: job.id, kind: job.kind, result: true });
    } else if (job.kind === "map" && typeof app.map === "function") {
      const r = app.map();
      self.postMessage({ id: job.id, kind: job.kind, result: r });
    } else if (job.kind === "features") {
      self.postMessage({
        id: job.id,
        kind: job.kind,
        result: {
          version: keldrave.version(),
          simd,
          list: typeof keldrave.list === "function",
          salvage: typeof keldrave.salvage === "function",
          map: typeof app.map === "function",
          codePages: keldrave.codePages(),
        },
      });
    } else {
      self.postMessage({ id: job.id, kind: job.kind, error: "not available in this build" });
    }
  } catch (error) {
    // The module catches no C++ exception: one that leaves it arrives here
    // as a bare number, and the only one the library can meet is a lack of
    // memory. The module stays usable for the files that follow.
    const text = typeof error === "number" ? "not enough memory" : String(error);
    self.postMessage({ id: job.id, kind: job.kind, error: text });
  }
};
