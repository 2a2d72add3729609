// Which row of the clause table a clause code is written with. Most codes
// have one word; four have a longer twin in the row behind their first
// one, and the twin is the word meant under particular commands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

// A clause code that, in a line of `command`, stands for the word of the
// row behind its first row.
struct clause_twin {
    std::uint8_t clause;
    std::uint8_t command;
};

inline constexpr std::array<clause_twin, 6> CLAUSE_TWINS{{
    {CLAUSE_TYPE, OPCODE_CLEAR},     // CLEAR TYPEAHEAD
    {CLAUSE_TYPE, OPCODE_SET},       // SET TYPEAHEAD
    {CLAUSE_FORM, OPCODE_CLOSE},     // CLOSE FORMAT
    {CLAUSE_FORM, OPCODE_SET},       // SET FORMAT
    {CLAUSE_DELIMITED, OPCODE_SET},  // SET DELIMITERS
    {CLAUSE_MEMORY, OPCODE_SET},     // SET MEMOWIDTH
}};

// Whether a clause code has a twin under some command, by code.
inline constexpr std::array<bool, 256> HAS_TWIN = [] {
    std::array<bool, 256> has{};
    for (const clause_twin& twin : CLAUSE_TWINS) has[twin.clause] = true;
    return has;
}();

// The clause row to write for `clause` in a line of `opcode`, or -1 when
// the code is no clause.
constexpr std::int16_t clause_row(std::uint8_t clause, std::uint8_t opcode) {
    const std::int16_t first = clause_table_index[clause];
    if (!HAS_TWIN[clause]) return first;
    for (const clause_twin& twin : CLAUSE_TWINS) {
        if (twin.clause == clause && twin.command == opcode) return static_cast<std::int16_t>(first + 1);
    }
    return first;
}

// Every twin is a real pair: the clause has a row, the row behind it holds
// the same code and a longer word, and the command has a row of its own.
static_assert([] {
    for (const clause_twin& twin : CLAUSE_TWINS) {
        const std::int16_t first = clause_table_index[twin.clause];
        if (first < 0 || static_cast<std::size_t>(first) + 1 >= clause_table.size()) return false;
        const keyword& shorter = clause_table[static_cast<std::size_t>(first)];
        const keyword& longer = clause_table[static_cast<std::size_t>(first) + 1];
        if (longer.code != twin.clause || longer.word.size() <= shorter.word.size()) return false;
        if (command_index[twin.command] < 0) return false;
    }
    return true;
}());

}  // namespace keldrave
