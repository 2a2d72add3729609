/*
 * Handles indentation the inline routines cannot move in one piece, and breaks overlong lines with
 * a continuation.
 */
#include "output/line_writer.h"

namespace keldrave {

static_assert(INDENT_BLANKS.size() == INDENT_BLANKS_LEVELS * INDENT_UNIT &&
              INDENT_BLANKS.find_first_not_of(' ') == std::string_view::npos);

void write_any_indent(line_output& o) {
    o.line_length = 0;
    std::int16_t level = 0;
    // Level 70 takes two whole runs, then 6 levels as 18 blanks; zero or a negative level writes
    // none.
    while (o.indent_write_level - level >= INDENT_BLANKS_LEVELS) {
        write_raw(o.buffer, INDENT_BLANKS);
        o.line_length = add16(o.line_length, INDENT_BLANKS_LEVELS * INDENT_UNIT);
        level = static_cast<std::int16_t>(level + INDENT_BLANKS_LEVELS);
    }
    if (level < o.indent_write_level) {
        const auto levels = static_cast<std::size_t>(o.indent_write_level - level);
        write_raw(o.buffer, INDENT_BLANKS.substr(0, levels * INDENT_UNIT));
        o.line_length = add16(o.line_length, static_cast<int>(levels) * INDENT_UNIT);
    }
}

void write_continuation(line_output& o) {
    write_raw(o.buffer, ";\n");
    // The raised level outlasts this call, so later line breaks indent by it until it is set
    // again.
    o.indent_write_level = add16(o.indent_write_level, 1);
    write_indent(o);
}

}  // namespace keldrave
