// Bytes of a code page written as UTF-8, and line ends written as CR LF:
// the one routine that the library's conversions all go through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "keldrave/code_page.h"
#include "text/code_page_tables.h"

namespace keldrave {

// The UTF-8 of one character, in the first `size` of four bytes (the
// fourth is zero, so that the four are stored at once).
struct utf8_char {
    std::array<char, 4> bytes;
    std::uint8_t size;
    bool undefined;  // the page has no character for the byte: this is U+FFFD
};

using page_utf8 = std::array<utf8_char, 128>;

// A character below U+10000, as every character of the code pages is.
constexpr utf8_char utf8_of(char32_t c) {
    utf8_char u{{}, 0, c == REPLACEMENT_CHARACTER};
    const auto byte = [](char32_t bits) { return static_cast<char>(static_cast<std::uint8_t>(bits)); };
    if (c < 0x80) {
        u.bytes[0] = byte(c);
        u.size = 1;
    } else if (c < 0x800) {
        u.bytes[0] = byte(0xC0 | (c >> 6));
        u.bytes[1] = byte(0x80 | (c & 0x3F));
        u.size = 2;
    } else {
        u.bytes[0] = byte(0xE0 | (c >> 12));
        u.bytes[1] = byte(0x80 | ((c >> 6) & 0x3F));
        u.bytes[2] = byte(0x80 | (c & 0x3F));
        u.size = 3;
    }
    return u;
}

// The UTF-8 of every code page's bytes 0x80 to 0xFF, made from the tables
// when the library is compiled.
inline constexpr std::array<page_utf8, CODE_PAGES.size()> CODE_PAGES_UTF8 = [] {
    std::array<page_utf8, CODE_PAGES.size()> pages{};
    for (std::size_t p = 0; p < CODE_PAGES.size(); ++p) {
        for (std::size_t i = 0; i < 128; ++i) {
            const char32_t c = CODE_PAGES[p].characters[i];
            if (c >= 0x10000) throw "a character past U+FFFF takes four bytes";
            pages[p][i] = utf8_of(c);
        }
    }
    return pages;
}();

// A code page's row and its UTF-8; a value that is no known page reads as 437.
const code_page_row& row_of(code_page page);
const page_utf8& utf8_table(code_page page);

// The most bytes that one byte becomes: three for a character of these
// pages (all lie below U+10000), two for a line break written as CR LF.
inline constexpr std::size_t MOST_BYTES_PER_BYTE = 3;

// Room for the conversion of `n` bytes: a character is stored as four
// bytes at once, the last of them perhaps behind the text.
constexpr std::size_t converted_room(std::size_t n) { return MOST_BYTES_PER_BYTE * n + 1; }

struct converted {
    std::size_t size = 0;    // bytes written
    bool undefined = false;  // a byte the page leaves undefined was met
};

// Writes `text` to `to`, which has converted_room(text.size()) bytes: each
// byte from 0x80 up as its character's UTF-8 in `page` (none: as it is),
// each line break as CR LF when `crlf`, every other byte as it is.
converted convert_text(std::string_view text, const page_utf8* page, bool crlf, char* to);

}  // namespace keldrave
