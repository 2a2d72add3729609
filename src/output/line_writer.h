// The output line writer: the blank between items, the indentation at the
// start of a line, and the column-72 continuation of long lines. Every item
// of the output passes through here, so the per-item routines are inline.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "output/output_buffer.h"
#include "output/output_state.h"
#include "vocabulary/tables.h"

namespace keldrave {

// Whether items of the current line are separated by blanks: not in the
// declaration lines DIMENSION, PARAMETERS, PRIVATE and PUBLIC.
inline bool space_between_tokens() {
    return blanks_between_operands(static_cast<std::uint8_t>(command_opcode));
}

// Writes the blank, if any, that belongs in front of the item whose class
// is in current_write, and records that item as the last one written.
inline void write_space(std::FILE* out) {
    bool blank = false;
    if (last_write == WRITE_START || last_write == WRITE_COMMA) {
        blank = false;
    } else if (current_write == WRITE_CLAUSE) {
        blank = true;
    } else if (current_write == WRITE_OPERAND) {
        if (last_write == WRITE_CLAUSE || last_write == WRITE_COMMAND) {
            blank = true;
        } else if (last_write == WRITE_OPERAND) {
            blank = space_between_tokens() && (token_flag == 0 || current_exp != last_exp);
        }
    }
    if (blank) {
        write_char(out, ' ');
        line_length = add16(line_length, 1);
    }
    last_write = current_write;
    last_exp = current_exp;
}

// Writes the indentation for indent_write_level and sets line_length to it.
void write_indent(std::FILE* out);

// Ends the output line with a continuation and indents the next one a level
// deeper than the last.
void write_continuation(std::FILE* out);

// Puts text into write_string; callers pass at most 299 characters and no
// zero byte (a text ends at its first one).
inline void set_write_string(std::string_view text) {
    const std::size_t length = std::min(text.size(), WRITE_STRING_SIZE - 1);
    std::memcpy(write_string.data(), text.data(), length);
    write_string[length] = '\0';
    write_string_length = length;
}

// Adds one character behind the text in write_string, while there is room.
inline void append_write_string(char c) {
    if (write_string_length + 1 >= WRITE_STRING_SIZE) return;
    write_string[write_string_length++] = c;
    write_string[write_string_length] = '\0';
}

// As writef_string, for a text of any length held elsewhere: a keyword, a
// name or a word that needs no formatting is written from where it lies.
inline void writef_text(std::FILE* out, std::string_view text) {
    const int string_length = static_cast<int>(text.size());
    if (line_length + string_length > LINE_LIMIT) write_continuation(out);
    write_raw(out, text);
    line_length = add16(line_length, string_length);
}

// As writef_text, for a padded text, to the stream that the last write
// went to.
inline void writef_padded(std::FILE* out, std::string_view text) {
    const int string_length = static_cast<int>(text.size());
    if (line_length + string_length > LINE_LIMIT) write_continuation(out);
    write_padded(text);
    line_length = add16(line_length, string_length);
}

// Writes write_string, first ending the line with a continuation when the
// text would carry it past column 72.
inline void writef_string(std::FILE* out) {
    writef_text(out, std::string_view(write_string.data(), write_string_length));
}

}  // namespace keldrave
