// The record in which every stored name is kept.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace keldrave {

inline constexpr std::size_t NAME_BYTES = 10;  // bytes of one stored name

// One stored name: its 10 bytes as they are shown (lower-cased, control
// characters as '?') and a terminating zero. The text ends at its first
// zero byte.
struct name {
    std::array<char, NAME_BYTES + 1> chars;
};

// A control character: a byte from 0x01 to 0x1F, or 0x7F. The zero byte
// ends a name's text and is not one of them.
constexpr bool is_control_byte(int byte) { return (byte > 0 && byte < 0x20) || byte == 0x7F; }

// The one case folding of names and keywords: A to Z lower-cased; every
// other byte, 0x80 and up included, is kept.
constexpr char lower_name_byte(int byte) {
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

// A stored name byte as every mode writes it: A to Z lower-cased, a control
// character as '?' (a name is written into source lines, comments and the
// console, where a line break or an escape sequence would forge text);
// every other byte, 0x80 and up included, is kept.
constexpr char shown_name_byte(int byte) { return is_control_byte(byte) ? '?' : lower_name_byte(byte); }

// The text of a record: its bytes up to the first zero. Names are written
// for most items of a program, so the zero is found in two words at once
// rather than byte by byte; a zero byte sets the top bit of its byte in
// (w - 0x01...01) & ~w & 0x80...80, and the lowest bit set marks the first
// (a bit above it may be set by the borrow, never one below). Bytes 0 to 2
// are searched in the first word and bytes 3 to 10 in the second, which
// always holds the terminating zero; a sentinel bit in each word tells the
// compiler that neither count is of an empty word, so no branch is taken on
// the name's length.
[[gnu::always_inline]] inline std::string_view name_text(const name& record) {
    const char* text = record.chars.data();
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ONES = 0x0101010101010101;
        constexpr std::uint64_t HIGHS = 0x8080808080808080;
        constexpr std::uint64_t FIRST_THREE = 0x0000000000808080;
        constexpr std::uint64_t SENTINEL = std::uint64_t{1} << 63;
        std::uint64_t first = 0;   // bytes 0 to 7
        std::uint64_t second = 0;  // bytes 3 to 10, the terminating zero included
        static_assert(sizeof record.chars == 3 + sizeof second);
        std::memcpy(&first, text, sizeof first);
        std::memcpy(&second, text + 3, sizeof second);
        const std::uint64_t zeros_first = (first - ONES) & ~first & FIRST_THREE;
        const std::uint64_t zeros_second = (second - ONES) & ~second & HIGHS;
        const auto in_first = static_cast<std::size_t>(std::countr_zero(zeros_first | SENTINEL) / 8);
        const auto in_second = static_cast<std::size_t>(3 + std::countr_zero(zeros_second | SENTINEL) / 8);
        return {text, zeros_first != 0 ? in_first : std::min(in_second, NAME_BYTES)};
    } else {
        const auto* zero = static_cast<const char*>(std::memchr(text, '\0', NAME_BYTES));
        return {text, zero != nullptr ? static_cast<std::size_t>(zero - text) : NAME_BYTES};
    }
}

}  // namespace keldrave
