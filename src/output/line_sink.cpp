#include "output/line_sink.h"

namespace keldrave {

void put_deep_indent(line_sink& s) {
    const std::string_view blanks(BREAK_AND_BLANKS.data() + 1, BREAK_AND_BLANKS.size() - 1);
    // Counted in 16 bits, as the level is: the count of a line deeper than
    // 10,922 levels wraps.
    s.line_length = 0;
    std::int16_t level = 0;
    while (s.indent_write_level - level >= INDENT_RUN_LEVELS) {
        put(s, blanks);
        level = static_cast<std::int16_t>(level + INDENT_RUN_LEVELS);
    }
    if (level < s.indent_write_level) {
        put(s, blanks.substr(0, static_cast<std::size_t>(s.indent_write_level - level) * INDENT_UNIT));
    }
}

void continue_line(line_sink& s) {
    write_raw(s.buffer, ";\n");
    s.indent_write_level = add16(s.indent_write_level, 1);
    indent(s);
}

}  // namespace keldrave
