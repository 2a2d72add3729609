#include "reader/container_walk.h"

#include <algorithm>
#include <new>

#include "reader/reader.h"

namespace keldrave {

namespace {

// A cursor over the file's bytes; every read is checked against the end.
struct cursor {
    std::span<const std::uint8_t> file;
    std::uint64_t at = 0;

    std::uint64_t left() const { return at < file.size() ? file.size() - at : 0; }
    bool has(std::uint64_t n) const { return left() >= n; }
    std::uint8_t byte() { return file[static_cast<std::size_t>(at++)]; }
    std::uint16_t number() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low + 256 * byte());
    }
    // One name, each byte made by `byte_as`.
    name take_name(char (*byte_as)(int)) {
        name record{};
        for (std::size_t p = 0; p < NAME_BYTES; ++p) record.chars[p] = byte_as(byte());
        record.chars[NAME_BYTES] = '\0';
        return record;
    }
};

// Walks one block from the cursor, as far as its bytes reach.
walked_block walk_block(cursor& c) {
    walked_block b;
    b.offset = c.at;
    const auto stop = [&](block_damage why) {
        b.damage = why;
        b.end = c.at;
        return b;
    };
    if (!c.has(2)) {
        c.at += c.left();
        return stop(block_damage::cut_in_length);
    }
    b.stored_length = c.number();
    if (b.stored_length == 0) return stop(block_damage::zero_length);
    if (b.stored_length == 1) return stop(block_damage::malformed_length);
    b.code_length = static_cast<std::uint16_t>(b.stored_length - 2);
    const auto present = static_cast<std::size_t>(std::min<std::uint64_t>(b.code_length, c.left()));
    b.code = c.file.subspan(static_cast<std::size_t>(c.at), present);
    c.at += present;
    if (present < b.code_length) return stop(block_damage::cut_in_code);

    b.names_offset = c.at;
    if (!c.has(1)) return stop(block_damage::cut_in_trailer);
    b.trailer_first = c.byte();
    b.trailer_bytes = 1;
    if (!c.has(1)) return stop(block_damage::cut_in_trailer);
    b.trailer_second = c.byte();
    b.trailer_bytes = 2;
    if (b.trailer_second != TRAILER_SECOND) return stop(block_damage::bad_trailer);
    if (!c.has(2)) {
        c.at += c.left();
        return stop(block_damage::cut_in_trailer);
    }
    b.names_count = c.number();
    if (b.names_count >= NAMES_COUNT_LIMIT) return stop(block_damage::names_count_too_large);
    const std::uint64_t whole_names = std::min<std::uint64_t>(b.names_count, c.left() / NAME_BYTES);
    b.names.reserve(static_cast<std::size_t>(whole_names));
    for (std::uint64_t i = 0; i < whole_names; ++i) b.names.push_back(c.take_name(shown_name_byte));
    if (whole_names < b.names_count) {
        c.at += c.left();
        return stop(block_damage::cut_in_names);
    }
    b.end = c.at;
    return b;
}

}  // namespace

bool walked_block::trailer_warning() const { return trailer_bytes > 0 && trailer_first != TRAILER_FIRST; }

std::size_t container_walk::extra_blocks() const {
    const std::size_t counted = std::size_t{procedure_count} + 1;
    return blocks.size() > counted ? blocks.size() - counted : 0;
}

bool container_walk::blocks_whole() const {
    return blocks.size() >= std::size_t{procedure_count} + 1 && blocks.back().whole();
}

container_walk walk_container(std::span<const std::uint8_t> file) {
    container_walk w;
    w.size = file.size();
    w.signature_ok = !file.empty() && file[0] == SIGNATURE;
    w.count_present = file.size() >= 6;
    if (w.count_present) w.procedure_count = static_cast<std::uint16_t>(file[4] + 256 * file[5]);
    w.header_complete = file.size() >= HEADER_BYTES;

    const std::uint64_t directory_bytes = DIRECTORY_ENTRY_BYTES * w.procedure_count;
    w.directory_present = w.procedure_count > 0 && w.size >= directory_bytes;
    if (w.directory_present) {
        w.directory_offset = w.size - directory_bytes;
        cursor d{file, w.directory_offset};
        w.directory.reserve(w.procedure_count);
        for (std::size_t j = 0; j < w.procedure_count; ++j) {
            w.directory.push_back(d.take_name(lower_name_byte));
            d.at += DIRECTORY_ENTRY_BYTES - NAME_BYTES;  // not interpreted
        }
    }
    if (!w.header_complete) return w;

    cursor c{file, HEADER_BYTES};
    w.walk_end = c.at;
    // Behind the counted blocks, bytes up to the directory may still hold
    // blocks when the stored count is too small.
    const std::uint64_t limit = w.directory_present ? w.directory_offset : w.size;
    const std::size_t counted = std::size_t{w.procedure_count} + 1;
    while (c.left() > 0 || w.blocks.size() < counted) {
        const std::uint64_t start = c.at;
        walked_block b = walk_block(c);
        if (w.blocks.size() >= counted && (!b.whole() || b.end > limit)) {
            c.at = start;  // bytes that are no block: not taken
            break;
        }
        const bool whole = b.whole();
        w.walk_end = b.end;
        w.blocks.push_back(std::move(b));
        if (!whole) break;
        if (w.blocks.size() >= counted && c.at >= limit) break;
    }
    return w;
}

std::string shown_name(const name& record) {
    std::string text(name_text(record));
    for (char& c : text) c = shown_name_byte(static_cast<unsigned char>(c));
    return text;
}

bool has_control_bytes(const name& record) {
    const std::string_view text = name_text(record);
    return std::any_of(text.begin(), text.end(), [](char c) { return is_control_byte(static_cast<unsigned char>(c)); });
}

std::optional<std::vector<std::uint8_t>> read_whole(input& in) {
    if (!in.seek(0)) return std::nullopt;
    try {
        std::vector<std::uint8_t> bytes;
        if (const auto size = in.size()) bytes.reserve(static_cast<std::size_t>(*size));
        constexpr std::size_t CHUNK = 1 << 16;
        for (;;) {
            const std::size_t had = bytes.size();
            bytes.resize(had + CHUNK);
            const std::size_t got = in.read(std::span<unsigned char>(bytes.data() + had, CHUNK));
            bytes.resize(had + got);
            if (got < CHUNK) return bytes;
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace keldrave
