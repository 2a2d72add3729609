// Writes a folder tree of small compiled programs for the batch benchmark:
// COUNT files of 1 to 20 KiB, upper-case names, spread over 20 folders.
// Run: make_bench_tree DIR COUNT
#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/bench_program.h"

namespace {

bool parse(std::string_view text, unsigned long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requires the number to reach the end of the text, so "20k" is refused instead of being read
    // as 20.
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long count = 0;
    if (argc != 3 || !parse(argv[2], count) || count < 1 || count > 1000000) {
        std::fprintf(stderr, "usage: make_bench_tree DIR COUNT   (COUNT from 1 to 1000000)\n");
        return 2;
    }
    constexpr unsigned long FOLDERS = 20;
    const std::string root = argv[1];
    ::mkdir(root.c_str(), 0777);
    // Program 42, for example, goes to M02/P000042.FOX with 2853 bytes. Numbers stay below
    // 1000000, so six digits are enough and the names have equal length.
    for (unsigned long i = 0; i < count; ++i) {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), "/M%02lu", i % FOLDERS);
        const std::string folder = root + name.data();
        ::mkdir(folder.c_str(), 0777);
        // The buffer can be used again because `folder` already holds its own copy of the first
        // text.
        std::snprintf(name.data(), name.size(), "/P%06lu.FOX", i);
        const std::string path = folder + name.data();
        const std::size_t size = keldrave::bench::tree_program_bytes(i);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "make_bench_tree: can not create %s\n", path.c_str());
            return 1;
        }
        // A seed of its own for each file gives the programs different contents, while a second
        // run writes the same tree.
        const bool written = keldrave::bench::write_program(out, size, static_cast<std::uint32_t>(i + 1));
        // Closing comes first in the test, so it happens after a failed write too, and a failed
        // final flush counts as an error.
        if (std::fclose(out) != 0 || !written) {
            std::fprintf(stderr, "make_bench_tree: can not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
