// The output line writer: the blank between items, the indentation at the
// start of a line, and the column-72 continuation of long lines. Every item
// of the output passes through here, so the per-item routines are inline.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "output/line_output.h"
#include "output/output_buffer.h"

namespace keldrave {

// Whether a blank belongs in front of the item whose class is in
// current_write, after the item written last.
inline bool blank_before(const line_output& o) {
    const write_class last = o.last_write;
    if (last == write_class::start || last == write_class::comma) return false;
    if (o.current_write == write_class::clause) return true;
    if (o.current_write != write_class::operand) return false;
    if (last == write_class::clause || last == write_class::command_word) return true;
    return last == write_class::operand && o.blanks_between_operands && (!o.token_flag || o.current_exp != o.last_exp);
}

// Writes the blank, if any, that belongs in front of the item whose class
// is in current_write, and records that item as the last one written.
inline void write_space(line_output& o) {
    if (blank_before(o)) {
        write_char(o.buffer, ' ');
        o.line_length = add16(o.line_length, 1);
    }
    o.last_write = o.current_write;
    o.last_exp = o.current_exp;
}

// Thirty-two levels of INDENT_UNIT blanks each, written in one piece for all
// but the deepest lines.
inline constexpr std::string_view INDENT_BLANKS =
    "                                                                                                ";
inline constexpr std::int16_t INDENT_BLANKS_LEVELS = 32;

// A line break and the blanks of INDENT_BLANKS behind it.
inline constexpr std::array<char, 1 + INDENT_BLANKS.size()> BREAK_AND_BLANKS = [] {
    std::array<char, 1 + INDENT_BLANKS.size()> text{};
    text[0] = '\n';
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = ' ';
    return text;
}();

// write_indent for any level, the deepest included.
void write_any_indent(line_output& o);

// Moves the first `count` characters of a run of blanks (INDENT_BLANKS or
// BREAK_AND_BLANKS) to `to`, with room there for the whole run. Most lines
// are a few levels deep: their characters are moved as one piece of 16
// bytes, a deeper line's as the whole run; what lies past `count` is
// written over or left past the buffer's fill.
inline void move_blanks(char* to, std::string_view run, std::size_t count) {
    constexpr std::size_t SHORT_RUN = 16;
    if (count <= SHORT_RUN) {
        std::memcpy(to, run.data(), SHORT_RUN);
    } else {
        std::memcpy(to, run.data(), run.size());
    }
}

// Writes the indentation for indent_write_level and sets line_length to it.
// Most lines are less than INDENT_BLANKS_LEVELS deep: when the buffer has
// room for all of INDENT_BLANKS, the blanks of the level are moved in one
// piece.
inline void write_indent(line_output& o) {
    const std::int16_t level = o.indent_write_level;
    output_buffer& b = o.buffer;
    if (level >= 0 && level < INDENT_BLANKS_LEVELS && OUTPUT_BYTES - b.fill >= INDENT_BLANKS.size()) {
        const auto blanks = static_cast<std::int16_t>(level * INDENT_UNIT);
        move_blanks(b.text.get() + b.fill, INDENT_BLANKS, static_cast<std::size_t>(blanks));
        b.fill += static_cast<std::size_t>(blanks);
        o.line_length = blanks;
        return;
    }
    write_any_indent(o);
}

// The line break and the blanks behind it, as one run.
inline constexpr std::string_view BREAK_AND_BLANKS_RUN(BREAK_AND_BLANKS.data(), BREAK_AND_BLANKS.size());

// Ends the output line and writes the indentation of the next, as
// write_raw of a line break and write_indent do, in one move when the line
// is less than INDENT_BLANKS_LEVELS deep.
inline void write_line_break(line_output& o) {
    const std::int16_t level = o.indent_write_level;
    output_buffer& b = o.buffer;
    if (level >= 0 && level < INDENT_BLANKS_LEVELS && OUTPUT_BYTES - b.fill >= BREAK_AND_BLANKS.size()) {
        const auto blanks = static_cast<std::int16_t>(level * INDENT_UNIT);
        move_blanks(b.text.get() + b.fill, BREAK_AND_BLANKS_RUN, 1 + static_cast<std::size_t>(blanks));
        b.fill += 1 + static_cast<std::size_t>(blanks);
        o.line_length = blanks;
        return;
    }
    write_raw(b, "\n");
    write_any_indent(o);
}

// Ends the output line with a continuation and indents the next one a level
// deeper than the last.
void write_continuation(line_output& o);

// Puts text into write_string; callers pass at most 299 characters and no
// zero byte (a text ends at its first one).
inline void set_write_string(line_output& o, std::string_view text) {
    const std::size_t length = std::min(text.size(), WRITE_STRING_SIZE - 1);
    std::memcpy(o.write_string.data(), text.data(), length);
    o.write_string[length] = '\0';
    o.write_string_length = length;
}

// Adds one character behind the text in write_string, while there is room.
inline void append_write_string(line_output& o, char c) {
    if (o.write_string_length + 1 >= WRITE_STRING_SIZE) return;
    o.write_string[o.write_string_length++] = c;
    o.write_string[o.write_string_length] = '\0';
}

// As writef_string, for a text of any length held elsewhere: a keyword, a
// name or a word that needs no formatting is written from where it lies.
inline void writef_text(line_output& o, std::string_view text) {
    const int string_length = static_cast<int>(text.size());
    if (o.line_length + string_length > LINE_LIMIT) write_continuation(o);
    write_raw(o.buffer, text);
    o.line_length = add16(o.line_length, string_length);
}

// As writef_text, for a padded text.
inline void writef_padded(line_output& o, std::string_view text) {
    const int string_length = static_cast<int>(text.size());
    if (o.line_length + string_length > LINE_LIMIT) write_continuation(o);
    write_padded(o.buffer, text);
    o.line_length = add16(o.line_length, string_length);
}

// Levels at which a line break, the indentation and a padded word fit
// within LINE_LIMIT: the word can never need a continuation.
inline constexpr std::int16_t WORD_FITS_LEVELS = (LINE_LIMIT - static_cast<int>(PADDED_BYTES)) / INDENT_UNIT + 1;

// Ends the output line and writes the indentation of the next and a padded
// word, as write_line_break and writef_padded do: in one move on the lines
// shallow enough that the word fits, with the word moved as one piece
// behind the blanks.
inline void write_line_and_word(line_output& o, const padded_text& word) {
    const std::int16_t level = o.indent_write_level;
    output_buffer& b = o.buffer;
    static_assert(1 + (WORD_FITS_LEVELS - 1) * INDENT_UNIT + PADDED_BYTES <= BREAK_AND_BLANKS.size());
    const std::size_t fill = b.fill;
    if (level >= 0 && level < WORD_FITS_LEVELS && OUTPUT_BYTES - fill >= BREAK_AND_BLANKS.size()) {
        char* to = b.text.get() + fill;
        const auto blanks = static_cast<std::size_t>(level * INDENT_UNIT);
        move_blanks(to, BREAK_AND_BLANKS_RUN, 1 + blanks);
        std::memcpy(to + 1 + blanks, word.text.data(), PADDED_BYTES);
        b.fill = fill + 1 + blanks + word.size;
        o.line_length = static_cast<std::int16_t>(blanks + word.size);
        return;
    }
    write_line_break(o);
    writef_padded(o, view(word));
}

// Writes an item of class `what` whose text is padded, with the blank in
// front of it, as write_space and writef_padded do. An item that fits on
// the line and in the buffer is moved in one piece with its blank.
inline void write_spaced_padded(line_output& o, write_class what, const padded_text& text) {
    o.current_write = what;
    const bool blank = blank_before(o);
    o.last_write = what;
    o.last_exp = o.current_exp;
    output_buffer& b = o.buffer;
    const std::size_t fill = b.fill;
    const int length = static_cast<int>(blank) + text.size;
    if (o.line_length + length <= LINE_LIMIT && OUTPUT_BYTES - fill > PADDED_BYTES) [[likely]] {
        char* to = b.text.get() + fill;
        to[0] = ' ';  // written over by the text when no blank belongs
        std::memcpy(to + static_cast<int>(blank), text.text.data(), PADDED_BYTES);
        b.fill = fill + static_cast<std::size_t>(length);
        o.line_length = add16(o.line_length, length);
        return;
    }
    if (blank) {
        write_char(b, ' ');
        o.line_length = add16(o.line_length, 1);
    }
    writef_padded(o, view(text));
}

// Writes write_string, first ending the line with a continuation when the
// text would carry it past column 72.
inline void writef_string(line_output& o) {
    writef_text(o, std::string_view(o.write_string.data(), o.write_string_length));
}

}  // namespace keldrave
