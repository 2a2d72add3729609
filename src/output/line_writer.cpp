#include "output/line_writer.h"

namespace keldrave {

namespace {

constexpr std::string_view INDENT_TEXT = "   ";  // one level: INDENT_UNIT blanks
static_assert(INDENT_TEXT.size() == INDENT_UNIT);

}  // namespace

void write_indent(std::FILE* out) {
    line_length = 0;
    for (std::int16_t level = 0; level < indent_write_level; ++level) {
        write_raw(out, INDENT_TEXT);
        line_length = add16(line_length, INDENT_UNIT);
    }
}

void write_continuation(std::FILE* out) {
    write_raw(out, ";\n");
    indent_write_level = add16(indent_write_level, 1);
    write_indent(out);
}

}  // namespace keldrave
