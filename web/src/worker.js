// The page's worker: the library, built to WebAssembly, decodes one file per
// message. Its bytes travel inside this script, so nothing is fetched.
import createKeldrave from "keldrave-module";
import wasmBinary from "keldrave-wasm";

const ready = createKeldrave({ wasmBinary, print: () => {}, printErr: () => {} });

function transferables(result) {
  return [result.source.buffer, result.console.buffer];
}

self.onmessage = async (event) => {
  const job = event.data;
  const keldrave = await ready;
  try {
    if (job.kind === "decompile") {
      const r = keldrave.decompile(new Uint8Array(job.bytes), job.input, job.output, job.epoch);
      self.postMessage({ id: job.id, kind: job.kind, result: r }, transferables(r));
    } else if (job.kind === "salvage" && typeof keldrave.salvage === "function") {
      const r = keldrave.salvage(new Uint8Array(job.bytes), job.input, job.output, job.epoch);
      self.postMessage({ id: job.id, kind: job.kind, result: r }, transferables(r));
    } else if (job.kind === "list" && typeof keldrave.list === "function") {
      const r = keldrave.list(new Uint8Array(job.bytes));
      self.postMessage({ id: job.id, kind: job.kind, result: r }, [r.listing.buffer]);
    } else if (job.kind === "map" && typeof keldrave.applicationMap === "function") {
      const r = keldrave.applicationMap(job.files);
      self.postMessage({ id: job.id, kind: job.kind, result: r });
    } else if (job.kind === "features") {
      self.postMessage({
        id: job.id,
        kind: job.kind,
        result: {
          version: keldrave.version(),
          list: typeof keldrave.list === "function",
          salvage: typeof keldrave.salvage === "function",
          map: typeof keldrave.applicationMap === "function",
        },
      });
    } else {
      self.postMessage({ id: job.id, kind: job.kind, error: "not available in this build" });
    }
  } catch (error) {
    self.postMessage({ id: job.id, kind: job.kind, error: String(error) });
  }
};
