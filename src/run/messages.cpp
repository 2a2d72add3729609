#include "run/messages.h"

#include <array>
#include <cstddef>

namespace keldrave {

namespace {

struct failure_row {
    failure why;
    std::string_view text;
};

// One row per failure, in the order of the enumeration.
constexpr std::array<failure_row, 18> FAILURES{{
    {failure::none,                    ""},
    {failure::cannot_open_input,       "         Can not open input file.\n\n\n"},
    {failure::cannot_open_output,      "         Can not open output file.\n\n\n"},
    {failure::same_file,               "         Input and output are the same file.\n\n\n"},
    {failure::output_is_compiled,      "         Output file is a compiled program.\n\n\n"},
    {failure::empty_input,             "         ...Empty input file.\n\n\n"},
    {failure::unexpected_end_of_input, "         ...Unexpected end of input file.\n\n\n"},
    {failure::unexpected_end,          "         ...Unexpected end of file.\n\n\n"},
    {failure::not_compiled,            "         ...File is not a compiled Foxbase program.\n\n\n"},
    {failure::shorter_than_directory,  "         ...File is shorter than its procedure directory.\n\n\n"},
    {failure::cannot_position,         "         ...Can not position in input file.\n\n\n"},
    {failure::zero_block_length,       ""},
    {failure::malformed_block_length,  "         ...Malformed code block length.\n\n\n"},
    {failure::names_count_too_large,   ""},
    {failure::no_memory_for_procedure_names, "         ...Unable to allocate procedure names buffer.\n"},
    {failure::no_memory_for_code,      "         ...Unable to allocate code buffer.\n"},
    {failure::no_memory_for_names,     "         ...Unable to allocate names buffer.\n"},
    {failure::cannot_write_output,     "         Can not write output file.\n\n\n"},
}};

constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < FAILURES.size(); ++i) {
        if (static_cast<std::size_t>(FAILURES[i].why) != i) return false;
    }
    return true;
}
static_assert(rows_in_order());

struct warning_row {
    warning what;
    std::string_view text;
};

constexpr std::array<warning_row, 3> WARNINGS{{
    {warning::none,                ""},
    {warning::trailer,             "         ...Warning - possible error in trailer.\n\n\n"},
    {warning::directory_misplaced, "         ...Warning - procedure directory does not fit the file.\n\n\n"},
}};
static_assert(static_cast<std::size_t>(WARNINGS[2].what) == 2);

// A console text without its leading blanks and dots and its closing dot
// and line breaks.
constexpr std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" .");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" .\n");
    return text.substr(first, last + 1 - first);
}

}  // namespace

std::string_view failure_text(failure why) {
    const auto i = static_cast<std::size_t>(why);
    return i < FAILURES.size() ? FAILURES[i].text : std::string_view{};
}

std::string_view warning_text(warning what) {
    const auto i = static_cast<std::size_t>(what);
    return i < WARNINGS.size() ? WARNINGS[i].text : std::string_view{};
}

std::string_view describe(failure why) {
    if (why == failure::zero_block_length) return "Zero code block length";
    if (why == failure::names_count_too_large) return "Names count too large";
    return trimmed(failure_text(why));
}

std::string_view describe(warning what) { return trimmed(warning_text(what)); }

}  // namespace keldrave
