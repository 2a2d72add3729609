// The container of a compiled file walked as it is stored, for files that
// may be damaged: the header, then each block directly behind the previous
// names block from offset 34, then the directory at the end. Nothing is
// refused: the walk records where each part ends, how far the bytes reach
// and what is wrong, and stops only where the next part cannot be found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "reader/name.h"

namespace keldrave {

// Why a block's walk stopped before its end; none for a whole block.
enum class block_damage : std::uint8_t {
    none,
    cut_in_length,          // the file ends inside the stored length
    zero_length,            // a stored length of 0
    malformed_length,       // a stored length of 1
    cut_in_code,            // the file ends inside the code bytes
    cut_in_trailer,         // the file ends inside the trailer bytes or the names count
    bad_trailer,            // the second trailer byte is not 0x55
    names_count_too_large,  // a names count from 32768 up
    cut_in_names,           // the file ends inside the names
};

struct walked_block {
    std::uint64_t offset = 0;            // of the stored length
    std::uint16_t stored_length = 0;
    std::uint16_t code_length = 0;       // the code bytes the stored length promises
    std::span<const std::uint8_t> code;  // the code bytes present; fewer than code_length when cut
    std::uint64_t names_offset = 0;      // of the first trailer byte
    std::size_t trailer_bytes = 0;       // trailer bytes present, 0 to 2
    std::uint8_t trailer_first = 0;
    std::uint8_t trailer_second = 0;
    std::uint16_t names_count = 0;       // as stored, when the count is present
    std::vector<name> names;             // the complete names present, as shown (see shown_name_byte)
    std::uint64_t end = 0;               // behind the last byte of the block that was read
    block_damage damage = block_damage::none;

    bool whole() const { return damage == block_damage::none; }
    // The first trailer byte is present and not the expected one.
    bool trailer_warning() const;
};

struct container_walk {
    std::uint64_t size = 0;              // of the file
    bool header_complete = false;        // all 34 header bytes are present
    bool signature_ok = false;
    bool count_present = false;          // bytes 4 and 5 are present
    std::uint16_t procedure_count = 0;   // N as stored
    // Block 0 and the procedure blocks in storage order. The walk takes
    // blocks 0 to N; behind them it takes further blocks only while they are
    // whole and end before the directory. It stops at the first damaged
    // block, which is the last one here.
    std::vector<walked_block> blocks;
    std::uint64_t walk_end = 0;          // behind the last byte of the blocks
    // The directory, found by its distance from the end: N entries of 14 bytes.
    bool directory_present = false;      // N > 0 and the file holds 14 x N bytes
    std::uint64_t directory_offset = 0;
    std::vector<name> directory;         // its names, lower-cased, when present

    // Blocks behind the N procedures that the header counts.
    std::size_t extra_blocks() const;
    // Every block the header counts was found whole.
    bool blocks_whole() const;
    // The directory begins at or behind the end of the last block.
    bool directory_behind_blocks() const { return directory_present && directory_offset >= walk_end; }
};

container_walk walk_container(std::span<const std::uint8_t> file);

// Every byte of an opened input from its start, for the modes that go back
// and forth over a damaged file; nothing when it cannot be positioned or
// there is no memory for it. A read error ends the bytes, as it ends them
// for the classic run.
std::optional<std::vector<std::uint8_t>> read_whole(input& in);

// A name's text as it may be shown on a console or in a PROCEDURE line:
// control characters become '?', so a damaged name cannot move the cursor,
// clear the screen or break a line.
std::string shown_name(const name& record);

// Whether a name's text holds a control character.
bool has_control_bytes(const name& record);

}  // namespace keldrave
