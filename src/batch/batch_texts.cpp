// The texts of a batch run's report: each file's line and the closing one.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "keldrave/batch_plan.h"

namespace keldrave {

// The outcome's number picks its word, so WORDS must keep the order of the enumerators; at()
// throws for a number past the fourth word. Each word is padded to nine characters, which makes
// the paths start in one column.
std::string batch_line(batch_outcome how, std::string_view shown_input, std::string_view detail) {
    constexpr std::array<std::string_view, 4> WORDS{"ok       ", "warning  ", "failed   ", "skipped  "};
    std::string line(WORDS.at(static_cast<std::size_t>(how)));
    line += shown_input;
    line += "  ";
    line += detail;
    line += '\n';
    return line;
}

namespace {

// Only exactly 1 takes the singular, so a count of zero reads "0 blocks".
void append_count(std::string& text, std::uint64_t count, std::string_view one, std::string_view many) {
    text += std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
}

}  // namespace

std::string counts_detail(std::size_t blocks, std::uint64_t code_bytes, std::uint64_t names) {
    std::string detail;
    append_count(detail, blocks, "block", "blocks");
    detail += ", ";
    append_count(detail, code_bytes, "byte", "bytes");
    detail += ", ";
    append_count(detail, names, "name", "names");
    return detail;
}

std::string same_name_detail(std::string_view shown_keeper, std::string_view shown_output) {
    std::string detail = "Same output name as ";
    detail += shown_keeper;
    detail += ": written as ";
    detail += shown_output;
    return detail;
}

// The caller counts a file with warnings as complete too, so complete, failed and skipped add up
// to the total, while warnings is a part of complete.
std::string batch_summary(std::size_t total, std::size_t complete, std::size_t warnings, std::size_t failed,
                          std::size_t skipped, double seconds) {
    std::array<char, 200> line{};
    std::snprintf(line.data(), line.size(), "%zu %s: %zu complete, %zu with warnings, %zu failed", total,
                  total == 1 ? "file" : "files", complete, warnings, failed);
    // Copied out up to the terminating null here, since the same buffer is filled again with the
    // time below.
    std::string text = line.data();
    if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped";
    std::snprintf(line.data(), line.size(), ", in %.2f s\n", seconds);
    text += line.data();
    return text;
}

}  // namespace keldrave
