// The header of a dBASE III / FoxBASE index (.NDX): a file of 512-byte
// pages whose first page is the header. Its layout, numbers little-endian:
//   0-3    the root page
//   4-7    the page count, the header's page included
//   8-11   reserved
//   12-13  key length
//   14-15  keys per page
//   16-17  key type: 0 characters, 1 numbers
//   18-19  the bytes of one key entry
//   20-22  reserved
//   23     unique flag
//   24...  the key expression, up to its zero byte
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "data_files/header_damage.h"

namespace keldrave {

inline constexpr std::size_t NDX_PAGE_BYTES = 512;
inline constexpr std::size_t NDX_KEY_AT = 24;

struct ndx_header {
    std::uint32_t root_page = 0;
    std::uint32_t page_count = 0;
    std::uint16_t key_length = 0;
    std::uint16_t keys_per_page = 0;
    std::uint16_t key_type = 0;
    std::uint16_t entry_length = 0;
    bool unique = false;
    std::string key;     // the key expression as stored
    header_fault fault;  // the first fault found; none for a sound header
};

// Reads the header of an index whose first bytes are `head` and whose size
// is `file_size` (`head` is the whole file, or at least its first
// NDX_PAGE_BYTES). Reads nothing past `head`, trusts nothing past
// `file_size`.
ndx_header read_ndx_header(std::span<const std::uint8_t> head, std::uint64_t file_size);

}  // namespace keldrave
