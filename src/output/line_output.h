// The state of the output line being written: the buffer in front of the
// output, the item text being formatted, the column, the indentation and
// the write classes from which the blank in front of an item follows. One
// line output serves one run; the decoder resets its per-block part.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/output_buffer.h"

namespace keldrave {

// What the item about to be written (current_write) and the item written
// last (last_write) are; the blank between them follows.
enum class write_class : std::int16_t {
    none = 0,  // no item yet: the class before a block's first item
    clause = 48,
    comma = 49,
    command_word = 50,
    bare = 51,
    operand = 52,
    start = 53,
};

inline constexpr std::size_t WRITE_STRING_SIZE = 300;  // 299 characters and the zero
// Fixed point never uses an exponent: the largest double has 309 integer
// digits, so sign, digits, point and 255 decimals fit in 640 characters.
inline constexpr std::size_t NUMBER_TEXT_SIZE = 640;
inline constexpr int INDENT_UNIT = 3;   // blanks per indentation level
inline constexpr int LINE_LIMIT = 72;   // last column before a continuation

struct line_output {
    explicit line_output(output* to = nullptr) : buffer(to) {}

    output_buffer buffer;
    std::array<char, WRITE_STRING_SIZE> write_string{};  // text of the item being written
    std::size_t write_string_length = 0;                 // its characters, before the zero
    std::array<char, NUMBER_TEXT_SIZE> number_text{};    // a formatted double
    std::int16_t line_length = 0;         // characters on the output line so far
    std::int16_t indent_write_level = 0;  // level the current line is written at
    write_class current_write = write_class::none;
    write_class last_write = write_class::start;
    std::int16_t current_exp = -1;  // number of the block's current expression
    std::int16_t last_exp = -1;     // current_exp when the last item was written
    bool token_flag = false;        // while an expression is being gathered or written
    bool blanks_between_operands = true;  // false on the lines that list names without blanks
    std::uint8_t command_opcode = 0;      // opcode of the line being written
};

// Sets the per-block part to its start values, before a block's first line.
inline void reset_line_output(line_output& o) {
    o.indent_write_level = 0;
    o.last_exp = -1;
    o.current_exp = -1;
    o.last_write = write_class::start;
    o.current_write = write_class::none;
    o.line_length = 0;
}

// Adds to a 16-bit counter with the wrap-around of 16-bit arithmetic.
constexpr std::int16_t add16(std::int16_t value, int amount) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value + amount));
}

}  // namespace keldrave
