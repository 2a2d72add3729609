#include "output/line_writer.h"

#include <algorithm>
#include <cstring>

#include "output/output_state.h"

namespace keldrave {

namespace {

constexpr std::string_view BLANKS = "                                                                ";

// Whether items of the current line are separated by blanks: not in the
// declaration lines DIMENSION, PARAMETERS, PRIVATE and PUBLIC.
bool space_between_tokens() {
    return !(command_opcode == 21 || command_opcode == 52 || command_opcode == 53 || command_opcode == 55);
}

}  // namespace

void write_raw(std::FILE* out, std::string_view text) {
    fwrite_unlocked(text.data(), 1, text.size(), out);
}

void write_space(std::FILE* out) {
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
        putc_unlocked(' ', out);
        line_length = add16(line_length, 1);
    }
    last_write = current_write;
    last_exp = current_exp;
}

void write_indent(std::FILE* out) {
    line_length = 0;
    for (std::int16_t level = 0; level < indent_write_level; ++level) {
        write_raw(out, BLANKS.substr(0, INDENT_UNIT));
        line_length = add16(line_length, INDENT_UNIT);
    }
}

void set_write_string(std::string_view text) {
    const std::size_t length = std::min(text.size(), WRITE_STRING_SIZE - 1);
    std::memcpy(write_string.data(), text.data(), length);
    write_string[length] = '\0';
}

void writef_string(std::FILE* out) {
    writef_text(out, std::string_view(write_string.data()));
}

void writef_text(std::FILE* out, std::string_view text) {
    const int string_length = static_cast<int>(text.size());
    if (line_length + string_length > LINE_LIMIT) {
        write_raw(out, ";\n");
        indent_write_level = add16(indent_write_level, 1);
        write_indent(out);
    }
    write_raw(out, text);
    line_length = add16(line_length, string_length);
}

}  // namespace keldrave
