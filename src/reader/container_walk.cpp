/*
 * Decodes a container in two stages: start() gathers the header, the size and the directory, then
 * next_block() reads length, code, trailer and names in storage order. Both draw on one
 * byte_reader whose position carries over from block to block, so start() or rewind_to_blocks()
 * has to put it in front of block 0 first. Damage is recorded as a value in the result. block_walk
 * decides on top of this which blocks are taken and when to stop, and the helpers at the end make
 * name records fit to show.
 */
#include "reader/container_walk.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "portable/fallbacks.h"
#include "reader/reader.h"

namespace keldrave {

bool walked_block::trailer_warning() const { return trailer_bytes > 0 && trailer_first != TRAILER_FIRST; }

bool walked_block::names_counted() const {
    // These are the outcomes reached after names_count was stored; a stop before that leaves it at
    // 0.
    switch (damage) {
        case block_damage::none:
        case block_damage::names_count_too_large:
        case block_damage::no_memory_for_names:
        case block_damage::cut_in_names: return true;
        default: return false;
    }
}

bool container_start::header_complete() const { return present >= HEADER_BYTES; }

// Reads one name of 10 bytes into a record, each byte made by `byte_as`.
// False at the end of the input.
bool container_walk::read_name(name& record, char (*byte_as)(int)) {
    for (std::size_t p = 0; p < NAME_BYTES; ++p) {
        const auto c = bytes_.byte();
        // The record is left half filled: next_block() drops it, and read_directory() reports a
        // fault.
        if (!c) return false;
        record.chars[p] = byte_as(*c);
    }
    record.chars[NAME_BYTES] = '\0';
    return true;
}

// The directory is found only by its distance from the end. A file shorter
// than its directory would have it start before the file does: it is
// refused rather than names taken from wherever the input stands.
void container_walk::read_directory() {
    container_start& s = start_;
    const std::uint16_t count = s.procedure_count;
    try {
        s.directory.resize(count);
    } catch (const std::bad_alloc&) {
        s.fault = failure::no_memory_for_procedure_names;
        return;
    }
    const std::uint64_t directory_bytes = DIRECTORY_ENTRY_BYTES * count;
    if (!s.size) {
        s.fault = failure::cannot_position;
        return;
    }
    if (*s.size < directory_bytes) {
        if (!bytes_.seek(0)) {
            s.fault = failure::cannot_position;
        } else {
            s.fault = bytes_.byte() != SIGNATURE ? failure::not_compiled : failure::shorter_than_directory;
        }
        return;
    }
    // With 3 procedures in a file of 1000 bytes, the directory takes 42 bytes and starts at 958.
    s.directory_offset = *s.size - directory_bytes;
    if (!bytes_.seek(s.directory_offset)) {
        s.fault = failure::cannot_position;
        return;
    }
    for (name& entry : s.directory) {
        if (!read_name(entry, lower_name_byte)) {
            s.fault = failure::unexpected_end;
            return;
        }
        for (std::uint64_t k = NAME_BYTES; k < DIRECTORY_ENTRY_BYTES; ++k) bytes_.byte();  // not interpreted
    }
    // Set only once every name was read. After a fault directory_offset may already hold a value,
    // so this flag has to be checked before it is used.
    s.directory_present = true;
}

const container_start& container_walk::start() {
    container_start& s = start_;
    std::array<std::uint8_t, HEADER_BYTES> header{};
    // Bytes that are not there stay zero in `header`; `present` tells them from stored zeros.
    for (; s.present < HEADER_BYTES; ++s.present) {
        const auto c = bytes_.byte();
        if (!c) break;
        header[static_cast<std::size_t>(s.present)] = *c;  // below HEADER_BYTES
    }
    s.size = bytes_.size();
    s.signature_ok = s.present > 0 && header[0] == SIGNATURE;
    s.count_present = s.present >= COUNT_END;
    // The low byte comes first: bytes 2 and 1 give 2 + 256 = 258.
    if (s.count_present) s.procedure_count = static_cast<std::uint16_t>(header[4] + 256 * header[5]);
    if (s.present == 0) {
        s.fault = failure::empty_input;
        return s;
    }
    if (s.present < 4) {
        s.fault = failure::unexpected_end_of_input;
        return s;
    }
    s.count_cut = !s.count_present;
    if (s.procedure_count > 0) read_directory();
    // An input that cannot go back would have its blocks taken from
    // wherever the directory left it.
    if (!bytes_.seek(s.present) && s.fault == failure::none) s.fault = failure::cannot_position;
    // The checks from here on fill in a fault only where none is set, so a directory fault
    // outranks a wrong signature.
    if (s.fault == failure::none && !s.signature_ok) s.fault = failure::not_compiled;
    if (s.fault == failure::none && !s.header_complete()) s.fault = failure::unexpected_end_of_input;
    return s;
}

bool container_walk::rewind_to_blocks() { return bytes_.seek(HEADER_BYTES); }

void container_walk::next_block(walked_block& b) {
    // The record is reused from block to block, so old results are cleared here. `end` is set on
    // every way out, and the code storage is settled below.
    b.offset = bytes_.position();
    b.stored_length = 0;
    b.code_length = 0;
    b.code_present = 0;
    b.names_offset = 0;
    b.trailer_bytes = 0;
    b.trailer_first = 0;
    b.trailer_second = 0;
    b.names_count = 0;
    b.names.clear();
    b.damage = block_damage::none;
    const auto stop = [&](block_damage why) {
        b.damage = why;
        b.end = bytes_.position();
    };

    const auto low = bytes_.byte();
    if (!low) return stop(block_damage::absent);
    const auto high = bytes_.byte();
    if (!high) return stop(block_damage::cut_in_length);
    const auto stored = static_cast<std::uint16_t>(*low + 256 * *high);
    b.stored_length = stored;
    if (stored == 0) return stop(block_damage::zero_length);
    // The length counts its own two bytes; 1 cannot be a block.
    if (stored == 1) return stop(block_damage::malformed_length);
    // A stored 266 leaves 264 code bytes. A stored 2 leaves none, and the test for missing storage
    // below still allocates for it when it comes first.
    b.code_length = static_cast<std::uint16_t>(stored - 2);

    // Made to the block's size rather than kept at the largest so far: a
    // read past the block's code then lands outside the buffer, where the
    // address sanitizer sees it.
    if (b.code_capacity != b.code_length || !b.code_storage) {
        try {
            b.code_storage = portable::make_array_for_overwrite<std::uint8_t>(b.code_length);
            b.code_capacity = b.code_length;
        } catch (const std::bad_alloc&) {
            // Storage and capacity are cleared together, so that the next block allocates again
            // instead of relying on a size that is no longer held.
            b.code_storage.reset();
            b.code_capacity = 0;
            return stop(block_damage::no_memory_for_code);
        }
    }
    const std::uint64_t code_start = bytes_.position();
    const bool code_whole = bytes_.bytes(std::span(b.code_storage.get(), b.code_length));
    // The position moves by the bytes really read, also when the input ends early, so the
    // difference is what code() may expose.
    b.code_present = static_cast<std::size_t>(bytes_.position() - code_start);
    if (!code_whole) return stop(block_damage::cut_in_code);

    b.names_offset = bytes_.position();
    const auto first = bytes_.byte();
    if (!first) return stop(block_damage::cut_in_trailer);
    b.trailer_first = *first;
    b.trailer_bytes = 1;
    const auto second = bytes_.byte();
    if (!second) return stop(block_damage::cut_in_trailer);
    b.trailer_second = *second;
    b.trailer_bytes = 2;
    // Only the second byte stops the block; an unexpected first one is left to trailer_warning().
    if (*second != TRAILER_SECOND) return stop(block_damage::bad_trailer);
    const auto count_low = bytes_.byte();
    const auto count_high = count_low ? bytes_.byte() : std::nullopt;
    if (!count_high) return stop(block_damage::cut_in_trailer);
    b.names_count = static_cast<std::uint16_t>(*count_low + 256 * *count_high);
    // Tested before the resize, so a refused count costs no memory; it stays in names_count while
    // `names` is empty.
    if (b.names_count >= NAMES_COUNT_LIMIT) return stop(block_damage::names_count_too_large);
    try {
        b.names.resize(b.names_count);
    } catch (const std::bad_alloc&) {
        return stop(block_damage::no_memory_for_names);
    }
    for (std::size_t i = 0; i < b.names.size(); ++i) {
        if (!read_name(b.names[i], shown_name_byte)) {
            // Drops the name that was cut and the unread ones behind it: a count of 5 cut inside
            // the third name leaves 2 names, while names_count stays 5.
            b.names.resize(i);
            return stop(block_damage::cut_in_names);
        }
    }
    b.end = bytes_.position();
}

// Blocks run from 0 to N, so a procedure count of 3 makes 4 counted blocks. Without a complete
// header or a known size the walk is over before it starts, and the substitute 0 in size_ is never
// compared.
block_walk::block_walk(container_walk& walk, const container_start& start)
    : walk_(walk),
      counted_(std::size_t{start.procedure_count} + 1),
      limit_(start.directory_present ? start.directory_offset
                                     : start.size.value_or(std::numeric_limits<std::uint64_t>::max())),
      size_(start.size.value_or(0)),
      walk_end_(HEADER_BYTES),
      ended_(!start.header_complete() || !start.size) {}

bool block_walk::next(walked_block& b) {
    if (ended_) return false;
    // Behind the counted blocks, bytes up to the directory may still hold
    // blocks when the stored count is too small.
    if (taken_ >= counted_ && walk_.position() >= size_) {
        ended_ = true;
        return false;
    }
    walk_.next_block(b);
    // A counted block is handed out even when damaged, and is then the last; an extra one must be
    // whole and end by limit_. On refusal `b` already holds the refused bytes, while walk_end_ and
    // last_whole_ still describe the last block taken.
    if (taken_ >= counted_ && (!b.whole() || b.end > limit_)) {
        ended_ = true;  // bytes that are no block: not taken
        return false;
    }
    ++taken_;
    walk_end_ = b.end;
    last_whole_ = b.whole();
    // taken_ already includes this block, so with 4 counted blocks the limit is first tested after
    // the fourth.
    if (!b.whole() || (taken_ >= counted_ && walk_.position() >= limit_)) ended_ = true;
    return true;
}

std::size_t walk_summary::extra_blocks() const {
    const std::size_t counted = std::size_t{procedure_count} + 1;
    // The comparison keeps the unsigned subtraction from wrapping when the walk ended early: with
    // 4 counted blocks, 6 taken give 2 and 3 taken give 0.
    return blocks > counted ? blocks - counted : 0;
}

bool directory_behind_blocks(const container_start& start, const walk_summary& walked) {
    return start.directory_present && start.directory_offset >= walked.walk_end;
}

name shown_record(const name& record) {
    name shown = record;
    // The cast matters where char is signed: byte 200 would otherwise arrive as -56.
    for (char& c : shown.chars) c = shown_name_byte(static_cast<unsigned char>(c));
    return shown;
}

std::string shown_name(const name& record) { return std::string(name_text(shown_record(record))); }

// Needs the record as it was read, since shown_record() has already replaced the bytes looked for
// here.
bool has_control_bytes(const name& record) {
    const std::string_view text = name_text(record);
    return std::any_of(text.begin(), text.end(), [](char c) { return is_control_byte(static_cast<unsigned char>(c)); });
}

}  // namespace keldrave
