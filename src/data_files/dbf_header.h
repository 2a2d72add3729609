// The header of a dBASE III / FoxBASE database (.DBF): its record count,
// lengths and fields. The layout, all numbers little-endian:
//   0      version byte (0x03; 0x83 with a memo file; others of later systems)
//   1-3    date of the last update, YY MM DD
//   4-7    record count
//   8-9    header length: the bytes in front of the first record
//   10-11  record length: one deletion byte, then the fields' widths
//   12-31  reserved
//   32...  one 32-byte descriptor per field: 0-10 name (to its zero byte),
//          11 type, 12-15 reserved, 16 width, 17 decimals, 18-31 reserved;
//          a 0x0D byte ends the descriptors
// then the records, and an optional 0x1A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data_files/header_damage.h"

namespace keldrave {

inline constexpr std::size_t DBF_PREFIX_BYTES = 32;
inline constexpr std::size_t DBF_DESCRIPTOR_BYTES = 32;
inline constexpr std::size_t DBF_NAME_BYTES = 11;
inline constexpr std::uint8_t DBF_FIELDS_END = 0x0D;
// The most bytes a header can take: its length is 16 bits.
inline constexpr std::size_t DBF_HEADER_MAX = 0xFFFF;

struct dbf_field {
    std::string name;  // as stored, up to its zero byte
    char type = 'C';
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
};

struct dbf_header {
    std::uint8_t version = 0;
    std::uint32_t record_count = 0;  // as the header says
    std::uint16_t header_length = 0;
    std::uint16_t record_length = 0;
    std::uint64_t records_held = 0;  // whole records the file holds behind its header
    std::vector<dbf_field> fields;   // those read within the file and the header
    header_fault fault;              // the first fault found; none for a sound header
};

// Reads the header of a database whose first bytes are `head` and whose
// size is `file_size` (`head` is the whole file, or at least its first
// DBF_HEADER_MAX bytes). Reads nothing past `head`, trusts nothing past
// `file_size`.
dbf_header read_dbf_header(std::span<const std::uint8_t> head, std::uint64_t file_size);

}  // namespace keldrave
