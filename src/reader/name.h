// The record in which every stored name is kept.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace keldrave {

inline constexpr std::size_t NAME_BYTES = 10;  // bytes of one stored name

// The 10 stored bytes of one name, lower-cased, and a terminating zero. The
// text ends at its first zero byte.
struct name {
    std::array<char, NAME_BYTES + 1> name;
};

// Lower-cases A to Z only; every other byte, 0x80 and up included, is kept.
constexpr char lower_name_byte(int byte) {
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

// The text of a record: its bytes up to the first zero.
inline std::string_view name_text(const name& record) {
    const char* text = record.name.data();
    const auto* zero = static_cast<const char*>(std::memchr(text, '\0', NAME_BYTES));
    return {text, zero != nullptr ? static_cast<std::size_t>(zero - text) : NAME_BYTES};
}

}  // namespace keldrave
