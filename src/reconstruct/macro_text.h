// How a macro line's stored text divides into the pieces that are written
// with single blanks between them: blanks separate pieces, but a quoted
// string keeps every blank it holds.
#pragma once

#include <cstddef>
#include <string_view>

namespace keldrave {

// What ends a piece: a blank, as the decoder writes the text, or a blank or
// a comma, as the map reads a command's words from it.
enum class piece_ends : bool { at_blank, at_blank_or_comma };

// The end of the piece of `text` that starts at `start`: the first blank
// (or comma) outside a quoted string, or text.size(). A string opens with
// '"', '\'' or '[' outside another string and closes with the same
// character (']' for '['); one never closed runs to the end of the text,
// its trailing blanks included.
constexpr std::size_t macro_piece_end(std::string_view text, std::size_t start,
                                      piece_ends ends = piece_ends::at_blank) {
    char close = '\0';  // the character that ends the open string; none outside one
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (close != '\0') {
            if (c == close) close = '\0';
        } else if (c == ' ' || (c == ',' && ends == piece_ends::at_blank_or_comma)) {
            return i;
        } else if (c == '"' || c == '\'') {
            close = c;
        } else if (c == '[') {
            close = ']';
        }
    }
    return text.size();
}

}  // namespace keldrave
