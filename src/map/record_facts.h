// The facts of one line record: the calls it makes, the files it names and
// the targets it names by a macro or an expression. They are read from the
// record's items as the decoder sees them, and from a macro line's stored
// text, which is read for the same commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"
#include "map/line_targets.h"
#include "reader/name.h"
#include "reconstruct/line_decoder.h"
#include "vocabulary/codes.h"
#include "vocabulary/file_commands.h"

namespace keldrave {

// Where the record's line stands in the source, and the text the decoder
// wrote for it (a dynamic target of a compiled line is shown by that text).
struct record_place {
    std::uint64_t line = 0;
    std::uint32_t block = 0;
    std::string_view text;
};

// What the reading of one record works in, kept from record to record so
// that a record takes no allocation of its own.
struct record_scratch {
    std::vector<line_piece> pieces;
    std::vector<std::string> expression_calls;
    std::string macro;
};

// The records that may hold a fact, as the decoder picks them: a line of a
// command that names a file, an ON line (it may run a program), a macro
// line, or any other line (not a
// literal one, which is text) that holds the code of a name call among its
// bytes. Most lines are none of these, and the decoder walks them as in a
// run without facts.
inline constexpr record_selection FACT_RECORDS = [] {
    record_selection chosen;
    chosen.by_opcode.fill(record_choice::holding_byte);
    chosen.byte = CODE_CALL_NAME;
    for (std::size_t opcode = 0; opcode < chosen.by_opcode.size(); ++opcode) {
        if (NAMES_A_FILE[opcode]) chosen.by_opcode[opcode] = record_choice::every;
    }
    chosen.by_opcode[OPCODE_MACRO] = record_choice::every;
    chosen.by_opcode[OPCODE_ON] = record_choice::every;
    chosen.by_opcode[OPCODE_LITERAL] = record_choice::none;
    return chosen;
}();

// Adds the facts of the record that starts at `at` in `code`. Reads nothing
// outside `code`.
void gather_record_facts(std::span<const std::uint8_t> code, std::size_t at, std::span<const name> names,
                         const record_place& place, program_facts& facts, record_scratch& scratch);

}  // namespace keldrave
