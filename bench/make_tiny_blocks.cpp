// Writes a compiled program of many tiny blocks, where handing blocks to
// the workers one by one would cost more than decoding them.
// Run: make_tiny_blocks OUT.fox [PROCEDURES]   (1 to 65535, default 65535)
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_program.h"

namespace {

bool parse(std::string_view text, unsigned long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// Code bytes of each block: a few short lines.
constexpr std::size_t TINY_CODE_BYTES = 24;

}  // namespace

int main(int argc, char** argv) {
    unsigned long procedures = 65535;
    if ((argc != 2 && argc != 3) ||
        (argc == 3 && (!parse(argv[2], procedures) || procedures < 1 || procedures > 65535))) {
        std::fprintf(stderr, "usage: make_tiny_blocks OUT.fox [PROCEDURES]   (1 to 65535)\n");
        return 2;
    }
    using keldrave::test::fox_builder;
    fox_builder fox;
    fox.header(static_cast<std::uint16_t>(procedures));
    const std::vector<std::string> names{"TOTAL", "COUNT"};
    std::vector<std::string> directory;
    for (unsigned long k = 0; k <= procedures; ++k) {
        fox.block(keldrave::bench::block_code(TINY_CODE_BYTES, static_cast<std::uint32_t>(k + 1)), names);
        // Appended rather than "P" + ...: g++ 12 warns falsely of an overlap there.
        if (k > 0) directory.push_back(std::string("P").append(std::to_string(k)));
    }
    fox.directory(directory);
    if (!fox.write(argv[1])) {
        std::fprintf(stderr, "make_tiny_blocks: can not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
