// Decoding speed in-process, in bytes of compiled input per second: a whole
// program read from a file and written to /dev/null, and one loaded block
// decoded on its own (no reading). The console goes to /dev/null as well.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/bench_program.h"
#include "driver/console.h"
#include "driver/driver.h"
#include "reader/name.h"
#include "reconstruct/decoder_state.h"
#include "reconstruct/line_decoder.h"

namespace {

using namespace keldrave;

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

constexpr std::size_t SINK_BUFFER_BYTES = 1 << 16;  // as the tool buffers its output

// A stream that discards what is written to it, buffered like the tool's output.
file_handle open_sink() {
    file_handle sink(std::fopen("/dev/null", "wb"));
    if (sink) std::setvbuf(sink.get(), nullptr, _IOFBF, SINK_BUFFER_BYTES);
    return sink;
}

// The stored names as the reader leaves them: lower-cased, zero-terminated.
std::vector<name> loaded_names() {
    std::vector<name> records;
    for (const std::string& text : bench::block_names()) {
        name record{};
        for (std::size_t i = 0; i < NAME_BYTES && i < text.size(); ++i) {
            record.name[i] = lower_name_byte(static_cast<unsigned char>(text[i]));
        }
        records.push_back(record);
    }
    return records;
}

// The whole pipeline on a program of range(0) MiB: read, decode, write.
void decompile_file(benchmark::State& state) {
    file_handle in(std::tmpfile());
    file_handle out = open_sink();
    file_handle screen = open_sink();
    if (!in || !out || !screen ||
        !bench::write_program(in.get(), static_cast<std::size_t>(state.range(0)) << 20)) {
        state.SkipWithError("can not set up the input or the sinks");
        return;
    }
    const long input_bytes = std::ftell(in.get());
    std::FILE* saved = console;
    console = screen.get();

    // How much source one byte of compiled input becomes.
    file_handle measured(std::tmpfile());
    std::rewind(in.get());
    decompile(in.get(), measured.get(), "bench.fox", "bench.prg");
    const long output_bytes = std::ftell(measured.get());

    for (auto _ : state) {
        std::rewind(in.get());
        if (decompile(in.get(), out.get(), "bench.fox", "bench.prg") != EXIT_OK) {
            state.SkipWithError("the program did not decode");
            break;
        }
    }
    console = saved;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * input_bytes);
    state.counters["output_per_input"] = static_cast<double>(output_bytes) / static_cast<double>(input_bytes);
}
BENCHMARK(decompile_file)->Arg(8)->Unit(benchmark::kMillisecond);

// One full block, already loaded: the decoder and the writers alone.
void decode_loaded_block(benchmark::State& state) {
    const std::vector<std::uint8_t> code = bench::block_code(bench::MAX_CODE_BYTES, 7);
    const std::vector<name> names = loaded_names();
    file_handle out = open_sink();
    if (!out) {
        state.SkipWithError("can not open /dev/null");
        return;
    }
    for (auto _ : state) {
        reset_block_state();
        decode_block(out.get(), code, names);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(code.size()));
}
BENCHMARK(decode_loaded_block)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
