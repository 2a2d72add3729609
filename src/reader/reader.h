// Readers of the compiled program file: the file header, the procedure
// directory at the end of the file, and each code block's length, code
// bytes and names. Each reader prints its own console message when it fails
// and reports the failure in its result; the driver then ends the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "reader/name.h"

namespace keldrave {

inline constexpr std::uint8_t SIGNATURE = 0xFB;      // first byte of every compiled file
inline constexpr long HEADER_BYTES = 34;              // file header; code block 0 follows
inline constexpr long DIRECTORY_ENTRY_BYTES = 14;     // name and four unused bytes
inline constexpr std::uint8_t TRAILER_FIRST = 0x01;   // expected; anything else is a warning
inline constexpr std::uint8_t TRAILER_SECOND = 0x55;  // required

inline constexpr std::int16_t READ_OK = 0;
inline constexpr std::int16_t READ_FAILED = 12;

// Number of procedures, N; set by read_number_modules.
extern std::uint16_t procedure_count;

// Reads bytes 0 to 5 from offset 0 and sets procedure_count. 0 or 12.
std::int16_t read_number_modules(std::FILE* in);

// Reads the N directory entries from the last 14 x N bytes of the file into
// procedure_names (N records). 0 or 12.
std::int16_t load_procedure_names(std::FILE* in, std::uint16_t count, std::span<name> procedure_names);

// Checks the signature and skips the rest of the 34-byte header, from
// offset 0. 0 or 12.
std::int16_t read_header(std::FILE* in);

// The next two bytes as a little-endian number; 0 at end of file.
std::uint16_t read_length(std::FILE* in);

// Reads code_length code bytes into code. 0 or 12.
std::int16_t load_code(std::FILE* in, std::uint16_t code_length, std::span<std::uint8_t> code);

// Reads the names block's trailer and count: the count as a signed 16-bit
// number, or -1 on failure.
std::int16_t number_names(std::FILE* in);

// Reads names_count names of 10 bytes, lower-cased, into names. 0 or 12.
std::int16_t load_names(std::FILE* in, std::int16_t names_count, std::span<name> names);

}  // namespace keldrave
