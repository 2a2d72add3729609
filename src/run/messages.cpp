/*
 * Turns the program's enumerations for failures, warnings, block damage, notices and header faults
 * into wording for the console, batch lines, results, the listing and the salvage. Fixed tables
 * hold the texts, and a lookup uses the enumerator's number as the row index instead of searching.
 * Compile-time checks tie row order to enumeration order, so an enumeration and its table have to
 * change together. Patterns with "{}" go through fill(), while short forms are mostly cut out of
 * the console text by trimmed(). The tables are constant and no state is shared, so calls may come
 * in any order.
 */
#include "run/messages.h"

#include <array>
#include <cstddef>
#include <string>

namespace keldrave {

namespace {

// The views refer to string literals, so what a lookup returns stays valid for the whole run of
// the program and needs no owner.
struct failure_row {
    // Read only by the compile-time order check; at run time the row's position stands for it.
    failure why;
    std::string_view text;     // as the console shows it
    std::string_view summary;  // for a batch line and a result; empty: the text trimmed
};

// One row per failure, in the order of the enumeration. The two failures
// that the console ends without a message of their own have a summary that
// says what happened.
constexpr std::array<failure_row, 19> FAILURES{{
    {failure::none,                    "", ""},
    {failure::cannot_open_input,       "         Can not open input file.\n\n\n", ""},
    {failure::cannot_open_output,      "         Can not open output file.\n\n\n", ""},
    {failure::same_file,               "         Input and output are the same file.\n\n\n", ""},
    {failure::output_is_compiled,      "         Output file is a compiled program.\n\n\n", ""},
    {failure::empty_input,             "         ...Empty input file.\n\n\n", ""},
    {failure::unexpected_end_of_input, "         ...Unexpected end of input file.\n\n\n", ""},
    {failure::unexpected_end,          "         ...Unexpected end of file.\n\n\n", ""},
    {failure::not_compiled,            "         ...File is not a compiled Foxbase program.\n\n\n", ""},
    {failure::shorter_than_directory,  "         ...File is shorter than its procedure directory.\n\n\n", ""},
    {failure::cannot_position,         "         ...Can not position in input file.\n\n\n", ""},
    {failure::zero_block_length,       "", "Code block length of 0"},
    {failure::malformed_block_length,  "         ...Malformed code block length.\n\n\n", ""},
    {failure::names_count_too_large,   "", "Names count of 32768 or more"},
    {failure::no_memory_for_procedure_names, "         ...Unable to allocate procedure names buffer.\n", ""},
    {failure::no_memory_for_code,      "         ...Unable to allocate code buffer.\n", ""},
    {failure::no_memory_for_names,     "         ...Unable to allocate names buffer.\n", ""},
    {failure::cannot_write_output,     "         Can not write output file.\n\n\n", ""},
    {failure::no_memory,               "         ...Unable to allocate memory.\n", ""},
}};

// There is no summary field here as there is for failures: describe() derives the short form of a
// warning from this text alone.
struct warning_row {
    warning what;
    std::string_view text;
};

// The row for none has to stay, with its empty text: a run that ends without a warning still asks
// describe() for its message and gets an empty one.
constexpr std::array<warning_row, 4> WARNINGS{{
    {warning::none,                ""},
    {warning::trailer,             "         ...Warning - possible error in trailer.\n\n\n"},
    {warning::directory_misplaced, "         ...Warning - procedure directory does not fit the file.\n\n\n"},
    {warning::undefined_bytes,     "         ...Warning - bytes that the code page leaves undefined are written as U+FFFD.\n\n\n"},
}};

// One row per kind of block damage, in the order of the enumeration.
constexpr std::array<damage_row, 12> DAMAGES{{
    {block_damage::none, failure::none, "", ""},
    {block_damage::absent, failure::unexpected_end, "the file ends where this block should begin", ""},
    {block_damage::cut_in_length, failure::unexpected_end, "the file ends inside the block length",
     "the file ends inside this block's length"},
    {block_damage::zero_length, failure::zero_block_length, "a stored length of {} is no block length: the walk ends here",
     "this block has no valid length ({})"},
    {block_damage::malformed_length, failure::malformed_block_length,
     "a stored length of {} is no block length: the walk ends here", "this block has no valid length ({})"},
    {block_damage::no_memory_for_code, failure::no_memory_for_code, "no memory to go on listing",
     "no memory for this block's code bytes"},
    {block_damage::cut_in_code, failure::unexpected_end,
     "the file ends inside the code: {} of {} code bytes missing; the names block is lost",
     "{} of {} code bytes missing, and the names block; the file ends here"},
    {block_damage::cut_in_trailer, failure::unexpected_end, "the file ends inside the names block's trailer",
     "the file ends inside the names block"},
    {block_damage::bad_trailer, failure::unexpected_end, "second trailer byte {} is not 55: the walk ends here",
     "the names block is damaged"},
    {block_damage::names_count_too_large, failure::names_count_too_large,
     "a names count from 32768 up is refused: the walk ends here", "the names block is damaged"},
    {block_damage::no_memory_for_names, failure::no_memory_for_names, "no memory to go on listing",
     "no memory for this block's names"},
    {block_damage::cut_in_names, failure::unexpected_end, "the file ends inside the names: {} of {} present",
     "{} of {} names missing; the file ends here"},
}};

// The text may hold "{}" holes. notice_text() hands it out unfilled, so the values have to be
// given to fill() in the order in which the holes stand.
struct notice_row {
    notice what;
    std::string_view text;
};

// The size is written out on purpose: with one row too few, the last element would be
// zero-initialized, its key would be 0 instead of 23, and the order check below would stop the
// build.
constexpr std::array<notice_row, 24> NOTICES{{
    {notice::input_not_opened, "the input cannot be opened"},
    {notice::input_not_read, "the input cannot be read whole"},
    {notice::no_memory_to_list, "no memory to go on listing"},
    {notice::file_empty, "the file is empty"},
    {notice::not_compiled, "the first byte is not that of a compiled program"},
    {notice::header_cut, "the file ends inside the header: {} of {} bytes present"},
    {notice::blocks_not_found, "blocks {} to {} of the header's count are not found whole"},
    {notice::record_cut, "the file ends inside this record: {} of its {} bytes present"},
    {notice::record_past_block, "record runs past the end of its block: {} of its {} bytes lie outside"},
    {notice::unknown_opcode, "unknown opcode {}"},
    {notice::name_index_past_names, "name index {} at {} past the {} names"},
    {notice::trailer_first_byte, "first trailer byte {} is not 01: possible error in trailer"},
    {notice::directory_short, "the file is shorter than its directory of {} entries ({} bytes)"},
    {notice::directory_misplaced, "the directory does not fit the file: it begins {} bytes before the end of the last block"},
    {notice::bytes_outside_blocks, "{} bytes between the last block and the directory belong to no block"},
    {notice::refusal_directory_short, "the file is shorter than the procedure directory"},
    {notice::refusal_directory_misplaced, "the procedure directory does not fit the file"},
    {notice::refusal_directory_other_blocks, "the procedure directory does not describe the blocks found"},
    {notice::refusal_directory_unprintable, "the procedure directory holds names that are not printable"},
    {notice::neutral_names, "Warning - {}: procedures get neutral names."},
    {notice::control_bytes_in_names, "Warning - control bytes in procedure names are written as ?."},
    {notice::salvage_damage, "Salvage - {}."},
    {notice::stray_bytes, "Warning - {} outside any block."},
    {notice::nothing_salvaged, "Nothing salvaged"},
}};

// Each table holds its rows in the order of its enumeration, so that a row
// is found by its index.
template <typename Row, std::size_t N, typename Key>
constexpr bool in_order(const std::array<Row, N>& rows, Key Row::*key) {
    // Compares each row's key with its index. The key comes in as a pointer to member because the
    // row types name that field differently: why, what or kind.
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(rows[i].*key) != i) return false;
    }
    return true;
}
// Without these checks, a row inserted in the wrong place would still compile, and the lookups
// would return the text of a neighbouring enumerator.
static_assert(in_order(FAILURES, &failure_row::why));
static_assert(in_order(WARNINGS, &warning_row::what));
// The order of block_damage matters beyond this table: read_block compares its values with <= to
// tell how far a walk got. Row 3, zero_length, counts as stopped by row 4, malformed_length, so
// the run fails there before "contains" is printed.
static_assert(in_order(DAMAGES, &damage_row::kind));
static_assert(in_order(NOTICES, &notice_row::what));

// A console text without its leading blanks and dots and its closing dot
// and line breaks.
constexpr std::string_view trimmed(std::string_view text) {
    // For "         ...Empty input file.\n\n\n" the nine blanks and three dots are skipped, so
    // first is 12. The last character kept is at 27, and 27 + 1 - 12 gives the 16 characters of
    // "Empty input file".
    const std::size_t first = text.find_first_not_of(" .");
    // The rows for none have an empty text and end here; calling substr with npos as its start
    // would throw.
    if (first == std::string_view::npos) return {};
    // The line break belongs to this set because the closing dot stands in front of the breaks:
    // without it the search would stop at the last "\n" and keep the dot. Dots and blanks inside
    // the sentence are untouched.
    const std::size_t last = text.find_last_not_of(" .\n");
    return text.substr(first, last + 1 - first);
}

}  // namespace

std::string_view failure_text(failure why) {
    // A value past the last row gives an empty text instead of a read outside the table.
    const auto i = static_cast<std::size_t>(why);
    return i < FAILURES.size() ? FAILURES[i].text : std::string_view{};
}

std::string_view warning_text(warning what) {
    const auto i = static_cast<std::size_t>(what);
    return i < WARNINGS.size() ? WARNINGS[i].text : std::string_view{};
}

// Maps what an output's open() returned to the failure that the run reports; open_source passes
// anything but none on to fail().
failure refusal_failure(open_refusal refusal) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when open_refusal grows.
    switch (refusal) {
        case open_refusal::none: return failure::none;
        case open_refusal::cannot_open: return failure::cannot_open_output;
        case open_refusal::same_file: return failure::same_file;
        case open_refusal::compiled_program: return failure::output_is_compiled;
    }
    // Reached only with a value that no case names; it counts as a refusal, so the run does not go
    // on with an output that may not be open.
    return failure::cannot_open_output;
}

const damage_row& damage_of(block_damage kind) {
    const auto i = static_cast<std::size_t>(kind);
    // The function returns a reference and so needs a row in every case: a value outside the table
    // gets row 0, whose classic failure is none and whose texts are empty.
    return DAMAGES[i < DAMAGES.size() ? i : 0];
}

std::string_view notice_text(notice what) {
    const auto i = static_cast<std::size_t>(what);
    return i < NOTICES.size() ? NOTICES[i].text : std::string_view{};
}

namespace {

struct header_damage_row {
    header_damage what;
    std::string_view text;  // its "{}" take the fault's values in order
};

// One row per header fault, in the order of the enumeration.
constexpr std::array<header_damage_row, 13> HEADER_DAMAGE{{
    {header_damage::none,               ""},
    {header_damage::database_cut,       "the file holds {} bytes, fewer than a database's header"},
    {header_damage::header_past_end,    "the header says it takes {} bytes; the file holds {}"},
    {header_damage::fields_past_header, "the fields run past the header's {} bytes"},
    {header_damage::no_fields,          "the header names no fields"},
    {header_damage::record_length,      "the header says records of {} bytes; its fields take {}"},
    {header_damage::records_past_end,   "the header says {} records of {} bytes; the file holds {}"},
    {header_damage::index_cut,          "the file holds {} bytes, fewer than an index's header"},
    {header_damage::pages_past_end,     "the header says {} pages of 512 bytes; the file holds {}"},
    {header_damage::root_past_pages,    "the header says the index starts at page {} of {}"},
    {header_damage::key_unended,        "the key expression has no end within the header"},
    {header_damage::no_key,             "the header holds no key expression"},
    {header_damage::unreadable,         "the file cannot be read"},
}};

// The same order rule as for the tables above, worked out by a lambda that is called on the spot
// during compilation.
static_assert([] {
    for (std::size_t i = 0; i < HEADER_DAMAGE.size(); ++i) {
        if (static_cast<std::size_t>(HEADER_DAMAGE[i].what) != i) return false;
    }
    return true;
}());

}  // namespace

std::string header_fault_text(const header_fault& fault) {
    const auto i = static_cast<std::size_t>(fault.what);
    if (i >= HEADER_DAMAGE.size()) return {};
    // These strings are named because fill() receives only views of them, and they have to live
    // until it returns. Three are made whatever the fault; a pattern with fewer holes leaves the
    // rest unused.
    const std::string values[] = {std::to_string(fault.values[0]), std::to_string(fault.values[1]),
                                  std::to_string(fault.values[2])};
    // With record_length and the values 100 and 96 this gives "the header says records of 100
    // bytes; its fields take 96"; the third value finds no hole and is dropped.
    return fill(HEADER_DAMAGE[i].text, {values[0], values[1], values[2]});
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string text;
    const auto* value = values.begin();
    // The position moves through the pattern, never through the text being built, so a value that
    // itself contains "{}" is copied as it is and not filled again.
    for (std::size_t at = 0;;) {
        const std::size_t hole = pattern.find("{}", at);
        // Ends when either side runs out: surplus values are ignored, and holes without a value
        // stay in the text as "{}".
        if (hole == std::string_view::npos || value == values.end()) {
            text.append(pattern.substr(at));
            return text;
        }
        text.append(pattern.substr(at, hole - at));
        text.append(*value++);
        // Steps over the two characters of the hole. In "unknown opcode {}" the hole is at 15, so
        // the next search starts at 17, the pattern's length; it finds nothing, and the substr
        // there is empty but valid.
        at = hole + 2;
    }
}

std::string_view describe(failure why) {
    const auto i = static_cast<std::size_t>(why);
    if (i >= FAILURES.size()) return {};
    // A summary wins over the console text. zero_block_length prints nothing on the console, so
    // trimming its text would leave the result without a message; its summary gives "Code block
    // length of 0" instead.
    return FAILURES[i].summary.empty() ? trimmed(FAILURES[i].text) : FAILURES[i].summary;
}

// The range check is left to warning_text(), and an empty text passes through trimmed() as empty.
// For the trailer warning the result is "Warning - possible error in trailer".
std::string_view describe(warning what) { return trimmed(warning_text(what)); }

}  // namespace keldrave
