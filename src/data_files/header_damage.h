// What a data file's header may say that its file cannot hold, as a value:
// the first fault a header reader finds, with the numbers its sentence
// gives. The sentences are rows of the message table.
#pragma once

#include <array>
#include <cstdint>

namespace keldrave {

enum class header_damage : std::uint8_t {
    none,
    // A database (.DBF).
    database_cut,        // the file is shorter than a header: its size
    header_past_end,     // the header's length, the file's size
    fields_past_header,  // the fields run past the header's length: that length
    no_fields,           // the header names no field
    record_length,       // the header's record length, what the fields take
    records_past_end,    // the header's record count and length, the records the file holds
    // An index (.NDX).
    index_cut,        // the file is shorter than an index's header: its size
    pages_past_end,   // the header's page count, the pages the file holds
    root_past_pages,  // the root page, the page count
    key_unended,      // the key expression has no end within the header
    no_key,           // the key expression is empty
    // Either.
    unreadable,  // the file could not be read
};

struct header_fault {
    header_damage what = header_damage::none;
    std::array<std::uint64_t, 3> values{};
};

}  // namespace keldrave
