// The DOS and Windows code pages a compiled program's text may be in, and
// its bytes written as UTF-8 through one of them.
//
//     std::string text;
//     const std::optional<keldrave::code_page> page = keldrave::code_page_numbered(850);
//     const bool defined = keldrave::append_utf8(text, "VERS\xC7O 2.0", *page);  // "VERSÃO 2.0"
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace keldrave {

// A code page by its number.
enum class code_page : std::uint16_t {
    cp437 = 437,    // DOS, United States and Western Europe
    cp737 = 737,    // DOS, Greek
    cp850 = 850,    // DOS, Western Europe (Latin-1)
    cp852 = 852,    // DOS, Central Europe (Latin-2)
    cp857 = 857,    // DOS, Turkish
    cp860 = 860,    // DOS, Portuguese
    cp861 = 861,    // DOS, Icelandic
    cp863 = 863,    // DOS, Canadian French
    cp865 = 865,    // DOS, Nordic
    cp866 = 866,    // DOS, Cyrillic (Russian)
    cp1250 = 1250,  // Windows, Central Europe
    cp1251 = 1251,  // Windows, Cyrillic
    cp1252 = 1252,  // Windows, Western Europe
};

// The character a code page leaves undefined bytes as.
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Every code page known, in the order of their numbers.
std::span<const code_page> known_code_pages();

// The code page numbered `number`; nothing for a number not known.
std::optional<code_page> code_page_numbered(unsigned number);

// The known numbers as a usage text shows them: "437, 737, ..., 1252".
std::string known_code_page_numbers();

// A value of code_page that is none of the enumerators reads as 437.

// The characters of bytes 0x80 to 0xFF in `page`, in order:
// REPLACEMENT_CHARACTER where the page has none. Bytes below 0x80 are
// themselves.
std::span<const char32_t, 128> code_page_characters(code_page page);

// The character of one byte in `page`.
char32_t code_point(code_page page, std::uint8_t byte);

// Appends `bytes`, read in `page`, to `to` as UTF-8: bytes below 0x80 as
// they are, every other one as its character, and one the page leaves
// undefined as U+FFFD. False when such a byte was met.
bool append_utf8(std::string& to, std::string_view bytes, code_page page);

}  // namespace keldrave
