// The output line writer: the blank between items, the indentation at the
// start of a line, and the column-72 continuation of long lines.
#pragma once

#include <cstdio>
#include <string_view>

namespace keldrave {

// Writes text straight to the output, outside the column count.
void write_raw(std::FILE* out, std::string_view text);

// Writes the blank, if any, that belongs in front of the item whose class
// is in current_write, and records that item as the last one written.
void write_space(std::FILE* out);

// Writes the indentation for indent_write_level and sets line_length to it.
void write_indent(std::FILE* out);

// Puts text into write_string; callers pass at most 299 characters.
void set_write_string(std::string_view text);

// Writes write_string, first ending the line with a continuation when the
// text would carry it past column 72.
void writef_string(std::FILE* out);

// As writef_string, for a text of any length held elsewhere.
void writef_text(std::FILE* out, std::string_view text);

}  // namespace keldrave
