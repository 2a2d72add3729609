// Decoding speed in-process, in bytes of compiled input per second: a whole
// program read from a file and written to /dev/null, and one loaded block
// decoded on its own (no reading). The console goes to /dev/null as well.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_outputs.h"
#include "bench/bench_program.h"
#include "keldrave/keldrave.h"
#include "output/output_buffer.h"
#include "reader/name.h"
#include "reconstruct/line_decoder.h"

namespace {

using namespace keldrave;

using bench::counter;
using bench::discard;

// The stored names as the reader leaves them: lower-cased, zero-terminated.
std::vector<name> loaded_names() {
    std::vector<name> records;
    for (const std::string& text : bench::block_names()) {
        name record{};
        for (std::size_t i = 0; i < NAME_BYTES && i < text.size(); ++i) {
            record.chars[i] = shown_name_byte(static_cast<unsigned char>(text[i]));
        }
        records.push_back(record);
    }
    return records;
}

// The whole pipeline on a program of range(0) MiB: read, decode, write.
void decompile_file(benchmark::State& state) {
    const std::vector<unsigned char> data = bench::program_bytes(static_cast<std::size_t>(state.range(0)) << 20);
    if (data.empty()) {
        state.SkipWithError("can not set up the input");
        return;
    }
    const options how{"bench.fox", "bench.prg", 0};

    // How much source one byte of compiled input becomes.
    counter measured;
    discard screen;
    {
        memory_input source(data);
        decompile(source, how, measured, screen);
    }

    for (auto _ : state) {
        memory_input source(data);
        discard out;
        if (decompile(source, how, out, screen).status != status_complete) {
            state.SkipWithError("the program did not decode");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
    state.counters["output_per_input"] = static_cast<double>(measured.bytes) / static_cast<double>(data.size());
}
BENCHMARK(decompile_file)->Arg(8)->Unit(benchmark::kMillisecond);

// One full block, already loaded: the decoder and the writers alone.
void decode_loaded_block(benchmark::State& state) {
    const std::vector<std::uint8_t> code = bench::block_code(bench::MAX_CODE_BYTES, 7);
    const std::vector<name> names = loaded_names();
    discard out;
    const auto decoder = std::make_unique<block_decoder>(&out);
    for (auto _ : state) {
        decode_block(*decoder, code, names);
        flush_output(decoder->out.sink.buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(code.size()));
}
BENCHMARK(decode_loaded_block)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
