// Readers of the compiled program file: the file header, the procedure
// directory at the end of the file, and each code block's length, code
// bytes and names. Each reader returns what went wrong as a value; the
// driver prints the message that belongs to it and ends the run.
#pragma once

#include <cstdint>
#include <span>

#include "keldrave/keldrave.h"
#include "reader/byte_reader.h"
#include "reader/name.h"

namespace keldrave {

inline constexpr std::uint8_t SIGNATURE = 0xFB;          // first byte of every compiled file
inline constexpr std::uint64_t HEADER_BYTES = 34;         // file header; code block 0 follows
inline constexpr std::uint64_t DIRECTORY_ENTRY_BYTES = 14;  // name and four unused bytes
inline constexpr std::uint8_t TRAILER_FIRST = 0x01;       // expected; anything else is a warning
inline constexpr std::uint8_t TRAILER_SECOND = 0x55;      // required
inline constexpr std::uint16_t NAMES_COUNT_LIMIT = 0x8000;  // counts from here up are refused

// What the readers share for one run: the input and what they found out.
struct reader_state {
    explicit reader_state(input& in) : bytes(in) {}

    byte_reader bytes;
    std::uint16_t procedure_count = 0;  // N, set by read_number_modules
    bool count_cut = false;             // the file ends inside the procedure count
    bool trailer_warning = false;       // the last names block's first trailer byte was not 0x01
};

// Reads bytes 0 to 5 from offset 0 and sets procedure_count. A file that
// ends inside the count leaves it at 0 and sets count_cut; the header check
// that follows then fails.
failure read_number_modules(reader_state& S);

// Reads the N directory entries from the last 14 x N bytes of the input
// into procedure_names (N records).
failure load_procedure_names(reader_state& S, std::span<name> procedure_names);

// Checks the signature and skips the rest of the 34-byte header, from
// offset 0.
failure read_header(reader_state& S);

// The next two bytes as a little-endian number.
failure read_length(reader_state& S, std::uint16_t& value);

// A block's stored length, as the number of its code bytes. A stored 0 or
// 1 is no block length.
failure read_code_length(reader_state& S, std::uint16_t& code_length);

// Reads code.size() code bytes.
failure load_code(reader_state& S, std::span<std::uint8_t> code);

// Reads the names block's trailer and count; sets trailer_warning when the
// first trailer byte is not the expected one.
failure number_names(reader_state& S, std::uint16_t& names_count);

// Reads names.size() names of 10 bytes, lower-cased.
failure load_names(reader_state& S, std::span<name> names);

}  // namespace keldrave
