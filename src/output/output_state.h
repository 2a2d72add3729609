// Program-wide state of the output line writer, shared with every routine
// that writes text. The driver resets the per-block part before each block.
#pragma once

#include <array>
#include <cstdint>

namespace keldrave {

// Write classes: what the item about to be written (current_write) and the
// item written last (last_write) are; the blank between them follows.
inline constexpr std::int16_t WRITE_CLAUSE = 48;
inline constexpr std::int16_t WRITE_COMMA = 49;
inline constexpr std::int16_t WRITE_COMMAND = 50;
inline constexpr std::int16_t WRITE_BARE = 51;
inline constexpr std::int16_t WRITE_OPERAND = 52;
inline constexpr std::int16_t WRITE_START = 53;

inline constexpr std::size_t WRITE_STRING_SIZE = 300;  // 299 characters and the zero
inline constexpr int INDENT_UNIT = 3;                   // blanks per indentation level
inline constexpr int LINE_LIMIT = 72;                   // last column before a continuation

extern std::array<char, WRITE_STRING_SIZE> write_string;  // text of the item being written
extern std::size_t write_string_length;                   // its characters, before the zero
extern std::int16_t line_length;         // characters on the output line so far
extern std::int16_t indent_level;        // nesting level in force for the coming line
extern std::int16_t indent_write_level;  // level the current line is written at
extern std::int16_t current_write;
extern std::int16_t last_write;
extern std::int16_t current_exp;         // number of the block's current expression
extern std::int16_t last_exp;            // current_exp when the last item was written
extern std::int16_t token_flag;          // 1 while an expression is being gathered or written
extern std::uint16_t command_opcode;     // opcode of the line being decoded

// Adds to a 16-bit counter with the wrap-around of 16-bit arithmetic.
constexpr std::int16_t add16(std::int16_t value, int amount) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value + amount));
}

}  // namespace keldrave
