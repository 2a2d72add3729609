// A macro line's stored text: how it is read from the record, and how it
// divides into the pieces that are written with single blanks between them
// (blanks separate pieces, but a quoted string keeps every blank it holds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vocabulary/codes.h"

namespace keldrave {

// The stored text of the macro line record at `bytes` (`length` its stored
// length, `available` the block's bytes from the record on): positions 1
// to length - 2 within the block, the CODE_WORD groups embedded in it (the
// code and the three bytes behind it) left out, up to the first zero byte.
// Each character is handed to `put`; at most 255 are.
template <typename Put>
constexpr void read_macro_text(const std::uint8_t* bytes, std::size_t length, std::size_t available, Put&& put) {
    int skip_count = 0;
    for (std::size_t p = 1; p + 1 < length && p < available; ++p) {
        const std::uint8_t c = bytes[p];
        if (c == CODE_WORD) skip_count = 4;
        if (skip_count > 0) {
            --skip_count;
            continue;
        }
        if (c == 0) break;
        put(static_cast<char>(c));
    }
}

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
