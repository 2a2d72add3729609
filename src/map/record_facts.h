// The facts of one line record: the calls it makes, the files it names and
// the targets it names by a macro or an expression. They are read from the
// record's items as the decoder sees them, and from a macro line's stored
// text, which is read for the same commands.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"
#include "reader/name.h"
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

// A record reduced to what names a file: its clause keywords, the commas of
// clause lists and the operands between them, in stored order.
enum class piece_type : std::uint8_t { clause, comma, operand };

struct piece {
    piece_type type = piece_type::operand;
    std::uint8_t clause = 0;
    std::string text;    // an operand's text
    bool plain = false;  // an operand that is one plain name
};

// What the reading of one record works in, kept from record to record so
// that a record takes no allocation of its own.
struct record_scratch {
    std::vector<piece> pieces;
    std::vector<std::string> expression_calls;
    std::string macro;
    std::vector<std::string_view> words;  // a macro line's words, in `macro`
};

// What a line's opcode alone says of its facts.
enum class opcode_facts : std::uint8_t {
    none,        // a literal line: text, no command
    read,        // a line of a command that names a file, or a macro line: always read
    name_calls,  // any other line: read when it holds the code of a name call
};

inline constexpr std::array<opcode_facts, 256> OPCODE_FACTS = [] {
    std::array<opcode_facts, 256> facts{};
    facts.fill(opcode_facts::name_calls);
    for (std::size_t opcode = 0; opcode < facts.size(); ++opcode) {
        if (NAMES_A_FILE[opcode]) facts[opcode] = opcode_facts::read;
    }
    facts[OPCODE_MACRO] = opcode_facts::read;
    facts[OPCODE_LITERAL] = opcode_facts::none;
    return facts;
}();

// Whether the record that starts at `at` may hold a fact: a line of a
// command that names a file, a macro line, or one that holds the code of a
// name call. False for most lines, at the cost of a search of their bytes.
inline bool may_hold_facts(std::span<const std::uint8_t> code, std::size_t at) {
    if (at + 1 >= code.size()) return false;
    const opcode_facts kind = OPCODE_FACTS[code[at + 1]];
    if (kind != opcode_facts::name_calls) return kind == opcode_facts::read;
    // Every item begins before the record's end, an item that runs past it too.
    const std::size_t end = std::min(code.size(), at + 1 + code[at]);
    return end > at + 2 && std::memchr(code.data() + at + 2, CODE_CALL_NAME, end - (at + 2)) != nullptr;
}

// Adds the facts of the record that starts at `at` in `code`. Reads nothing
// outside `code`.
void gather_record_facts(std::span<const std::uint8_t> code, std::size_t at, std::span<const name> names,
                         const record_place& place, program_facts& facts, record_scratch& scratch);

}  // namespace keldrave
