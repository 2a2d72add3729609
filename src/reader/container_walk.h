// The one walk over a compiled file's container, shared by every mode: the
// start (header, procedure count and directory), then one block at a time
// in storage order, each directly behind the previous names block from
// offset 34. Nothing is refused here: the walk records what it finds, how
// far the bytes reach and what is wrong, as values; each mode decides what
// a fault means for it. The input is read through a small buffer and one
// block is held at a time, so memory stays bounded whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "reader/byte_reader.h"
#include "reader/name.h"

namespace keldrave {

// Why a block's walk stopped before its end; none for a whole block.
enum class block_damage : std::uint8_t {
    none,
    absent,                 // the file ends where the block should begin
    cut_in_length,          // the file ends inside the stored length
    zero_length,            // a stored length of 0
    malformed_length,       // a stored length of 1
    no_memory_for_code,     // no memory for the code bytes
    cut_in_code,            // the file ends inside the code bytes
    cut_in_trailer,         // the file ends inside the trailer bytes or the names count
    bad_trailer,            // the second trailer byte is not 0x55
    names_count_too_large,  // a names count from 32768 up
    no_memory_for_names,    // no memory for the names
    cut_in_names,           // the file ends inside the names
};

// One block as far as its bytes reach. Its code storage is kept for the
// next block when that one is as long, its names' storage always.
struct walked_block {
    std::uint64_t offset = 0;         // of the stored length
    std::uint16_t stored_length = 0;  // when both its bytes are present, 0 and 1 included
    std::uint16_t code_length = 0;    // the code bytes the stored length promises
    std::size_t code_present = 0;     // the code bytes read; fewer than code_length when cut
    std::unique_ptr<std::uint8_t[]> code_storage;
    std::size_t code_capacity = 0;
    std::uint64_t names_offset = 0;  // of the first trailer byte
    std::size_t trailer_bytes = 0;   // trailer bytes present, 0 to 2
    std::uint8_t trailer_first = 0;
    std::uint8_t trailer_second = 0;
    std::uint16_t names_count = 0;  // as stored, when the count is present
    std::vector<name> names;        // the complete names present, as shown (see shown_name_byte)
    std::uint64_t end = 0;          // behind the last byte of the block that was read
    block_damage damage = block_damage::none;

    std::span<const std::uint8_t> code() const { return {code_storage.get(), code_present}; }
    bool whole() const { return damage == block_damage::none; }
    // Both length bytes were read and make a block length.
    bool has_code_length() const { return stored_length >= 2; }
    // The first trailer byte is present and not the expected one.
    bool trailer_warning() const;
    // The names count was read (the trailer is whole and its count present).
    bool names_counted() const;
};

// What the file holds in front of its blocks, and the directory at its end.
struct container_start {
    std::uint64_t present = 0;          // header bytes present, 0 to 34
    std::optional<std::uint64_t> size;  // of the file, when the input knows it
    bool signature_ok = false;
    bool count_present = false;         // bytes 4 and 5 are present
    bool count_cut = false;             // the file ends inside the count
    std::uint16_t procedure_count = 0;  // N as stored; 0 when not present
    bool directory_present = false;     // N > 0 and the file holds 14 x N bytes
    std::uint64_t directory_offset = 0;
    std::vector<name> directory;  // its names, lower-cased, when present; shown_name() shows them
    // The first fault of the start as a failure, in the order the classic
    // run meets them; none when the blocks may be read.
    failure fault = failure::none;

    bool header_complete() const;
};

class container_walk {
public:
    // Reads from where the input stands, which must be its start.
    explicit container_walk(input& in) : bytes_(in) {}

    // Reads the procedure count, the directory (by its distance from the
    // end), then the header from offset 0, leaving the walk in front of
    // block 0. Every fact is gathered that the bytes allow, past the first
    // fault too.
    const container_start& start();

    // Reads the block that begins where the walk stands into `b`.
    void next_block(walked_block& b);

    // Goes back to block 0; false when the input cannot be positioned.
    bool rewind_to_blocks();

    // Offset of the next byte.
    std::uint64_t position() const { return bytes_.position(); }

private:
    bool read_name(name& record, char (*byte_as)(int));
    void read_directory();

    byte_reader bytes_;
    container_start start_;
};

// The blocks that the modes for damaged files take: blocks 0 to N, and
// whole blocks behind them while they end before the directory. The walk
// ends at the first damaged block.
class block_walk {
public:
    block_walk(container_walk& walk, const container_start& start);

    // The next block taken into `b`, false when the walk has ended.
    bool next(walked_block& b);

    std::size_t taken() const { return taken_; }
    std::uint64_t walk_end() const { return walk_end_; }
    bool last_whole() const { return last_whole_; }

private:
    container_walk& walk_;
    std::size_t counted_;
    std::uint64_t limit_;  // the directory's offset, or the file's end
    std::uint64_t size_;
    std::size_t taken_ = 0;
    std::uint64_t walk_end_ = 0;
    bool last_whole_ = true;
    bool ended_ = false;
};

// What a walk of every block found, for the modes that decide about the
// directory before they write (salvage) or after (the listing).
struct walk_summary {
    std::size_t blocks = 0;      // taken
    std::uint64_t walk_end = 0;  // behind the last byte of the blocks
    bool last_whole = true;
    std::uint16_t procedure_count = 0;

    // Every block the header counts was found whole.
    bool blocks_whole() const { return blocks >= std::size_t{procedure_count} + 1 && last_whole; }
    // Blocks behind the N procedures that the header counts.
    std::size_t extra_blocks() const;
};

// The directory begins at or behind the end of the last block.
bool directory_behind_blocks(const container_start& start, const walk_summary& walked);

// A name's text as it may be shown on a console or in a PROCEDURE line:
// control characters become '?', so a damaged name cannot move the cursor,
// clear the screen or break a line.
std::string shown_name(const name& record);
// The same as a record, for what takes names as records.
name shown_record(const name& record);

// Whether a name's text holds a control character.
bool has_control_bytes(const name& record);

}  // namespace keldrave
