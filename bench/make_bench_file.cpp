// Writes a compiled program of a requested size for the benchmarks.
// Run: make_bench_file OUT.fox SIZE_MB [SEED]   (SIZE_MB in MiB, 1 to 4000)
#include <charconv>
#include <cstdio>
#include <string_view>

#include "bench/bench_program.h"

namespace {

bool parse(std::string_view text, unsigned long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "12x" stops early and fails, as do an empty text, a
    // sign or a value too large.
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long megabytes = 0;
    unsigned long seed = 1;
    // The argument count is tested first, so argv[2] and argv[3] are read only when present. 4000
    // MiB takes 63519 blocks, within write_program's limit.
    if ((argc != 3 && argc != 4) || !parse(argv[2], megabytes) || megabytes < 1 || megabytes > 4000 ||
        (argc == 4 && (!parse(argv[3], seed) || seed > 0xFFFFFFFFul))) {
        std::fprintf(stderr, "usage: make_bench_file OUT.fox SIZE_MB [SEED]   (SIZE_MB from 1 to 4000)\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "make_bench_file: can not create %s\n", argv[1]);
        return 1;
    }
    const bool written = keldrave::bench::write_program(out, megabytes << 20, static_cast<std::uint32_t>(seed));
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // errors from flushing the last buffered bytes.
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "make_bench_file: can not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
