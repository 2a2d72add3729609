// The application map's end of the run in-process, on the facts of the
// benchmark tree's programs (as make_bench_tree writes them): resolving the
// calls, and writing each of the three map files. The programs are decoded
// once, before any timing.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_outputs.h"
#include "bench/bench_program.h"
#include "keldrave/keldrave.h"

namespace {

using namespace keldrave;

using bench::counter;
using bench::discard;

// The facts of the first `count` programs of the tree, named as a batch
// run over APP into A names them.
std::vector<mapped_program> tree_facts(std::size_t count) {
    std::vector<mapped_program> programs;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<char, 64> file{};
        std::array<char, 64> source{};
        std::snprintf(file.data(), file.size(), "APP/M%02zu/P%06zu.FOX", i % 20, i);
        std::snprintf(source.data(), source.size(), "A/M%02zu/P%06zu.PRG", i % 20, i);
        // The same seeds as make_bench_tree.
        const std::vector<unsigned char> data =
            bench::program_bytes(bench::tree_program_bytes(i), static_cast<std::uint32_t>(i + 1));
        program_facts facts;
        options how{file.data(), source.data(), 0};
        const fact_gatherer gatherer(facts);
        how.observer = gatherer.observer();
        memory_input in(data);
        discard out;
        discard console;
        const result r = decompile(in, how, out, console);
        programs.push_back({file.data(), source.data(), program_status_of(r), std::move(facts), {}});
    }
    return programs;
}

constexpr std::size_t TREE_FILES = 2000;

const std::vector<mapped_program>& programs() {
    static const std::vector<mapped_program> tree = tree_facts(TREE_FILES);
    return tree;
}

void resolve_map(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<mapped_program> copy = programs();
        state.ResumeTiming();
        application_map map = map_application(std::move(copy));
        benchmark::DoNotOptimize(map.missing.data());
    }
}
BENCHMARK(resolve_map)->Unit(benchmark::kMillisecond);

template <bool (*Write)(const application_map&, output&)>
void write_file(benchmark::State& state) {
    const application_map map = map_application(programs());
    std::size_t bytes = 0;
    for (auto _ : state) {
        counter out;
        Write(map, out);
        bytes = out.bytes;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(write_file<write_map_json>)->Name("write_json")->Unit(benchmark::kMillisecond);
BENCHMARK(write_file<write_map_report>)->Name("write_report")->Unit(benchmark::kMillisecond);
BENCHMARK(write_file<write_map_dot>)->Name("write_dot")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
