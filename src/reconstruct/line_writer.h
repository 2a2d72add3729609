// The decoder's line writer: the line sink it writes into, and the state
// from which the blank in front of each item follows (the write classes of
// the item about to be written and of the last one, the expressions they
// belong to and the flags of the line), with the scratch texts in which an
// item is formatted. One line writer serves one decoder; the decoder resets
// its per-block part.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "output/line_sink.h"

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

struct line_writer {
    explicit line_writer(output* to = nullptr) : sink(to) {}

    line_sink sink;
    std::array<char, WRITE_STRING_SIZE> write_string{};  // text of the item being written
    std::size_t write_string_length = 0;                 // its characters, before the zero
    std::array<char, NUMBER_TEXT_SIZE> number_text{};    // a formatted double
    write_class current_write = write_class::none;
    write_class last_write = write_class::start;
    std::int16_t current_exp = -1;        // number of the block's current expression
    std::int16_t last_exp = -1;           // current_exp when the last item was written
    bool token_flag = false;              // while an expression is being gathered or written
    bool blanks_between_operands = true;  // false on the lines that list names without blanks
    std::uint8_t command_opcode = 0;      // opcode of the line being written
};

// Sets the per-block part to its start values, before a block's first line.
inline void reset_line_writer(line_writer& o) {
    o.sink.indent_write_level = 0;
    o.sink.line_length = 0;
    o.last_exp = -1;
    o.current_exp = -1;
    o.last_write = write_class::start;
    o.current_write = write_class::none;
}

// Whether a blank belongs in front of the item whose class is in
// current_write, after the item written last.
inline bool blank_before(const line_writer& o) {
    const write_class last = o.last_write;
    if (last == write_class::start || last == write_class::comma) return false;
    if (o.current_write == write_class::clause) return true;
    if (o.current_write != write_class::operand) return false;
    if (last == write_class::clause || last == write_class::command_word) return true;
    return last == write_class::operand && o.blanks_between_operands && (!o.token_flag || o.current_exp != o.last_exp);
}

// Records the item whose class is in current_write as the last one written.
inline void record_written(line_writer& o) {
    o.last_write = o.current_write;
    o.last_exp = o.current_exp;
}

// Writes the blank, if any, that belongs in front of the item whose class
// is in current_write, and records that item as the last one written.
inline void write_space(line_writer& o) {
    if (blank_before(o)) put(o.sink, ' ');
    record_written(o);
}

// Writes an item of class `what` whose text is padded, with the blank in
// front of it, as write_space and put_continued do one after the other.
inline void write_spaced(line_writer& o, write_class what, padded_view text) {
    o.current_write = what;
    const bool blank = blank_before(o);
    record_written(o);
    put_spaced(o.sink, blank, text);
}

// Puts text into write_string; callers pass at most 299 characters and no
// zero byte (a text ends at its first one).
inline void set_write_string(line_writer& o, std::string_view text) {
    const std::size_t length = std::min(text.size(), WRITE_STRING_SIZE - 1);
    std::memcpy(o.write_string.data(), text.data(), length);
    o.write_string[length] = '\0';
    o.write_string_length = length;
}

// Adds one character behind the text in write_string, while there is room.
inline void append_write_string(line_writer& o, char c) {
    if (o.write_string_length + 1 >= WRITE_STRING_SIZE) return;
    o.write_string[o.write_string_length++] = c;
    o.write_string[o.write_string_length] = '\0';
}

// The text in write_string, which may be read past its end: the scratch
// text is longer than the slack.
inline padded_view write_string_text(const line_writer& o) {
    static_assert(WRITE_STRING_SIZE >= SLACK_BYTES);
    return padded_view::in(o.write_string, 0, o.write_string_length);
}

// Writes write_string, first ending the line with a continuation when the
// text would carry it past column 72.
inline void write_formatted(line_writer& o) { put_continued(o.sink, write_string_text(o)); }

}  // namespace keldrave
