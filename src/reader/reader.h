// The layout of a compiled program file: a 34-byte header that counts the
// procedures, code block 0 (the main program) and one block per procedure,
// each a stored length, its code bytes and a names block, and at the end a
// directory of the procedures' names.
#pragma once

#include <cstdint>

namespace keldrave {

inline constexpr std::uint8_t SIGNATURE = 0xFB;             // first byte of every compiled file
inline constexpr std::uint64_t HEADER_BYTES = 34;           // file header; code block 0 follows
inline constexpr std::uint64_t COUNT_END = 6;               // the procedure count is bytes 4 and 5
inline constexpr std::uint64_t DIRECTORY_ENTRY_BYTES = 14;  // name and four unused bytes
inline constexpr std::uint8_t TRAILER_FIRST = 0x01;         // expected; anything else is a warning
inline constexpr std::uint8_t TRAILER_SECOND = 0x55;        // required
inline constexpr std::uint16_t NAMES_COUNT_LIMIT = 0x8000;  // counts from here up are refused

}  // namespace keldrave
