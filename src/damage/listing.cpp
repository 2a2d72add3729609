/*
 * Turns the bytes of a compiled program into a text listing: the header, each block with its
 * records and names, the directory and the end of the file. The list() overloads lead to the one
 * that opens the input and gives a walk to list_container(), which takes the blocks one by one and
 * has list_block() write as much of each as its damage allows. The lines go through one
 * listing_writer, whose offset width is set before the first offset is written. The decoder writes
 * into a kept_output, so that each record's text can be set beside its bytes.
 */
#include "damage/listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "keldrave/keldrave.h"
#include "output/output_buffer.h"
#include "reader/container_walk.h"
#include "reader/reader.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/item_walk.h"
#include "reconstruct/line_decoder.h"
#include "run/messages.h"
#include "text/converted_output.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::size_t BYTES_PER_LINE = 8;
constexpr std::size_t BYTES_COLUMN = 3 * BYTES_PER_LINE;  // "xx " per byte

// An output that keeps what it is given until it is taken.
class kept_output final : public output {
public:
    bool write(std::string_view bytes) override {
        text_.append(bytes);
        return true;
    }
    // Leaves the kept text empty, so that the next record's text starts afresh.
    std::string take() { return std::exchange(text_, {}); }

private:
    std::string text_;
};

// `digits` is the least width, filled with zeros, and no upper limit: hex(0x1a2b, 2) gives "1a2b".
// A 64-bit value has at most 16 hex digits, so the widths used here fit the buffer with room to
// spare.
std::string hex(std::uint64_t value, int digits) {
    std::array<char, 24> text{};
    const int n = std::snprintf(text.data(), text.size(), "%0*llx", digits, static_cast<unsigned long long>(value));
    return std::string(text.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// The listing's lines, written as they are made, and the width of its offsets.
struct listing_writer {
    output& to;
    int digits = 6;
    // Stays set once a write was refused. The listing goes on all the same, and list() reads the
    // flag at its end.
    bool failed = false;

    std::string offset(std::uint64_t at) const { return hex(at, digits); }
    void line(std::string_view text) {
        if (!to.write(text) || !to.write("\n")) failed = true;
    }
    void damage(std::string_view text) {
        if (!to.write("!! ")) failed = true;
        line(text);
    }
    void damage(notice what, std::initializer_list<std::string_view> values = {}) {
        damage(fill(notice_text(what), values));
    }
};

// A decoded line as it may be listed: its first line break (the one between
// it and the line before) goes, the breaks of its continuations are kept
// and every other byte below 0x20 but the tab shows as '?'.
std::string listed_text(std::string_view decoded) {
    // Only the first break goes: "\nAB\n CD" becomes two listed lines, "AB" and " CD".
    if (decoded.starts_with('\n')) decoded.remove_prefix(1);
    std::string text(decoded);
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && c != '\n' && c != '\t') c = '?';
    }
    return text;
}

// One record's lines: offset, bytes in hex eight to a line, and beside
// them the decoded lines; whichever runs out first is filled with blanks.
void write_record(listing_writer& w, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                  std::string_view decoded) {
    const std::string text = listed_text(decoded);
    const std::string offset_blanks(static_cast<std::size_t>(w.digits) + 1, ' ');
    std::size_t byte_at = 0;
    std::size_t text_at = 0;
    bool first = true;
    // `first` makes a record give a row even when it decodes to no text. A record of 10 bytes with
    // one decoded line takes two rows: the offset, 8 bytes and the text, then blanks and the last
    // 2 bytes.
    while (first || byte_at < bytes.size() || text_at < text.size()) {
        std::string row = first ? w.offset(offset) + " " : offset_blanks;
        std::string column;
        for (std::size_t i = 0; i < BYTES_PER_LINE && byte_at < bytes.size(); ++i, ++byte_at) {
            column += hex(bytes[byte_at], 2);
            column += ' ';
        }
        // Pads a short or empty byte column to its full 24 characters, so that the text begins at
        // the same place in every row.
        column.resize(BYTES_COLUMN, ' ');
        row += column;
        row += ' ';
        if (text_at < text.size()) {
            const std::size_t end = std::min(text.find('\n', text_at), text.size());
            row.append(text, text_at, end - text_at);
            // Steps over the break. After the last line this may be one past the size of the text,
            // which both tests of `text_at` take as the end.
            text_at = end + 1;
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        w.line(row);
        first = false;
    }
}

// Marks each name index of a record that lies past the names.
void mark_name_indexes(listing_writer& w, std::uint64_t offset, std::span<const std::uint8_t> record,
                       std::size_t names) {
    // Byte 0 is the record's length and byte 1 its opcode, so a shorter record has no items to
    // look at.
    if (record.size() < 2) return;
    const std::uint8_t opcode = record[1];
    if (opcode == OPCODE_LITERAL || opcode == OPCODE_MACRO) return;  // stored text, no items
    const std::uint8_t* const items = record.data() + 1;
    const std::uint8_t* const end = record.data() + record.size();
    walk_record_items<false>(
        items + 1, end, end, [&](const std::uint8_t* item, const code_row&, const std::uint8_t* next) {
            if (*item == CODE_NAME || *item == CODE_CALL_NAME) {
                const std::uint16_t index = read_u16(item + 1);
                // Valid indexes run from 0 to names - 1: with 5 names, index 5 is marked. `names`
                // counts the names that were read, so in a block with cut names an index of a lost
                // name is marked too.
                if (index >= names) {
                    w.damage(notice::name_index_past_names,
                             {number(index), w.offset(offset + static_cast<std::uint64_t>(item - record.data())),
                              number(names)});
                }
            }
            return next;
        });
}

// The records of one block's code bytes, each beside its decoded line.
void list_records(listing_writer& w, block_decoder& d, kept_output& decoded, const walked_block& b) {
    const std::span<const std::uint8_t> code = b.code();
    // The code bytes begin behind the two bytes of the stored length.
    const std::uint64_t code_offset = b.offset + 2;
    const bool cut = code.size() < b.code_length;
    begin_block(d);
    std::size_t at = 0;
    bool first_line = true;
    while (at < code.size()) {
        const std::size_t next = decode_record(d, code, at, first_line, b.names);
        first_line = false;
        // The decoder's buffer must be emptied into `decoded` before take(), or this record's text
        // would turn up beside a later one.
        flush_output(d.out.sink.buffer);
        // The length byte does not count itself: a value of 9 means a record of 10 bytes. With 6
        // bytes left, `present` is 6, and the record is reported as cut when the block's code is
        // cut, or else as running 4 bytes past its block.
        const std::size_t record_bytes = std::size_t{code[at]} + 1;
        const std::size_t present = std::min(record_bytes, code.size() - at);
        const auto record = code.subspan(at, present);
        write_record(w, code_offset + at, record, decoded.take());
        if (present < record_bytes) {
            if (cut) {
                w.damage(notice::record_cut, {number(present), number(record_bytes)});
            } else {
                w.damage(notice::record_past_block, {number(record_bytes - present), number(record_bytes)});
            }
        }
        // A record of one byte has no opcode to check. A negative index marks an opcode the table
        // does not know.
        if (present >= 2 && command_index[record[1]] < 0) w.damage(notice::unknown_opcode, {hex(record[1], 2)});
        mark_name_indexes(w, code_offset + at, record, b.names.size());
        at = next;
    }
}

void list_trailer_and_names(listing_writer& w, const walked_block& b) {
    std::string text = "names block at " + w.offset(b.names_offset) + ": trailer";
    // Appended piece by piece: a temporary of " " + hex() trips a false
    // overlap warning of the compiler's string copy.
    for (std::size_t i = 0; i < b.trailer_bytes; ++i) {
        text += ' ';
        text += hex(i == 0 ? b.trailer_first : b.trailer_second, 2);
    }
    if (b.names_counted()) text += ", names count " + number(b.names_count);
    w.line(text);
    if (b.trailer_warning()) w.damage(notice::trailer_first_byte, {hex(b.trailer_first, 2)});
    // Names are numbered from 0, the range that mark_name_indexes() checks the records against.
    for (std::size_t i = 0; i < b.names.size(); ++i) w.line("  name " + number(i) + ": " + shown_name(b.names[i]));
}

void list_block(listing_writer& w, block_decoder& d, kept_output& decoded, const container_start& s,
                const walked_block& b, std::size_t index) {
    const damage_row& damage = damage_of(b.damage);
    std::string title = "block " + number(index);
    if (index == 0) {
        title += " (main program)";
    } else if (index > s.procedure_count) {
        title += " (behind the " + number(s.procedure_count) + " procedures the header counts)";
    }
    title += " at " + w.offset(b.offset);
    switch (b.damage) {
        case block_damage::absent:
        case block_damage::cut_in_length:
            w.line(title);
            w.damage(damage.listed);
            return;
        case block_damage::zero_length:
        case block_damage::malformed_length:
            w.line(title + ": stored length " + hex(b.stored_length, 4));
            w.damage(fill(damage.listed, {number(b.stored_length)}));
            return;
        default: break;
    }
    w.line(title + ": stored length " + hex(b.stored_length, 4) + ", " + number(b.code_length) + " code bytes");
    if (b.damage == block_damage::no_memory_for_code) {
        w.damage(damage.listed);
        return;
    }
    list_records(w, d, decoded, b);
    // A block cut in its code has no names block to list, so its damage line follows the records
    // directly. Its first value is the bytes missing, while for cut names below it is the names
    // present.
    if (b.damage == block_damage::cut_in_code) {
        w.damage(fill(damage.listed, {number(b.code_length - b.code_present), number(b.code_length)}));
        return;
    }
    list_trailer_and_names(w, b);
    switch (b.damage) {
        case block_damage::bad_trailer: w.damage(fill(damage.listed, {hex(b.trailer_second, 2)})); break;
        case block_damage::cut_in_names:
            w.damage(fill(damage.listed, {number(b.names.size()), number(b.names_count)}));
            break;
        case block_damage::none: break;
        default: w.damage(damage.listed); break;
    }
}

void list_directory(listing_writer& w, const container_start& s, const walk_summary& walked) {
    if (s.procedure_count == 0) {
        w.line("directory: none, the header counts no procedures");
        return;
    }
    if (!s.directory_present) {
        w.damage(notice::directory_short,
                 {number(s.procedure_count), number(DIRECTORY_ENTRY_BYTES * s.procedure_count)});
        return;
    }
    w.line("directory at " + w.offset(s.directory_offset) + ": entries " + number(s.procedure_count));
    if (!directory_behind_blocks(s, walked)) {
        w.damage(notice::directory_misplaced, {number(walked.walk_end - s.directory_offset)});
    } else if (s.directory_offset > walked.walk_end && walked.blocks_whole()) {
        // Bytes between the blocks and the directory are reported only when the blocks are whole:
        // a walk that ends at 480 before a directory at 500 leaves 20.
        w.damage(notice::bytes_outside_blocks, {number(s.directory_offset - walked.walk_end)});
    }
    for (std::size_t j = 0; j < s.directory.size(); ++j) {
        // Entry j of the array names block j + 1, since the main program has no entry.
        w.line("  entry " + number(j + 1) + ": " + shown_name(s.directory[j]) + " (block " + number(j + 1) + ")");
    }
}

// Lists the container as the walk finds it and returns the classic run's
// failure on the same bytes: the start's fault, or the damage of the
// first of the blocks the header counts that is not whole.
failure list_container(listing_writer& w, container_walk& walk) {
    const container_start& s = walk.start();
    const std::uint64_t size = s.size.value_or(0);
    // Must come before any offset is written, so that all offsets of one listing have the same
    // width.
    w.digits = offset_digits(size);
    failure classic = s.fault;
    if (size == 0) {
        w.damage(notice::file_empty);
        return classic;
    }
    std::string header = "header at " + w.offset(0) + ": ";
    header += s.signature_ok ? "signature fb" : "signature not fb";
    if (s.count_present) header += ", procedure count " + number(s.procedure_count);
    w.line(header);
    // No return here: a file with a wrong signature but a complete header is still listed, while
    // `classic` keeps the start's fault.
    if (!s.signature_ok) w.damage(notice::not_compiled);
    if (!s.header_complete()) {
        w.damage(notice::header_cut, {number(size), number(HEADER_BYTES)});
        return classic;
    }
    // Declared before the decoder, which holds a pointer to it, and so destroyed after it.
    kept_output decoded;
    const auto decoder = std::make_unique<block_decoder>(&decoded);
    block_walk blocks(walk, s);
    walked_block b;
    const std::size_t counted = std::size_t{s.procedure_count} + 1;
    for (std::size_t index = 0; blocks.next(b); ++index) {
        // Only the first fault is kept, and damage in a block behind the counted ones leaves the
        // result alone.
        if (classic == failure::none && index < counted && !b.whole()) classic = damage_of(b.damage).classic;
        list_block(w, *decoder, decoded, s, b, index);
    }
    if (blocks.taken() < counted) {
        const std::size_t first_missing = blocks.last_whole() ? blocks.taken() : blocks.taken() - 1;
        w.damage(notice::blocks_not_found, {number(first_missing), number(counted - 1)});
    }
    // Taken after the loop, when the walk has reached its end.
    const walk_summary walked{blocks.taken(), blocks.walk_end(), blocks.last_whole(), s.procedure_count};
    list_directory(w, s, walked);
    w.line("end of file at " + w.offset(size));
    return classic;
}

}  // namespace

int offset_digits(std::uint64_t size) {
    const int bits = static_cast<int>(std::bit_width(size));
    // Rounds the bits up to whole hex digits, with 6 as the least: a size of 0x1000000 has 25 bits
    // and gives 7. The size itself must fit, as the listing's last line prints it as an offset.
    return std::max(6, (bits + 3) / 4);
}

list_result list(input& compiled, output& listing, std::optional<code_page> page) {
    if (!page) return list(compiled, listing);
    // Only the decoded text and the names hold bytes from 0x80 up: the
    // listing's own words are plain ASCII, so the whole of it is converted.
    try {
        converted_output converted(listing, page, false);
        // This call finishes `converted`. It catches bad_alloc only around the walk, so the
        // handler below is for the conversion's own setup and what runs outside that part.
        return list(compiled, converted);
    } catch (const std::bad_alloc&) {
        list_result r;
        r.failure = failure::no_memory;
        return r;
    }
}

list_result list(input& compiled, output& listing) {
    listing_writer w{listing};
    list_result r;
    if (!compiled.open()) {
        w.damage(notice::input_not_opened);
        listing.finish();
        r.failure = failure::cannot_open_input;
        return r;
    }
    try {
        container_walk walk(compiled);
        // Checked before the listing begins because list_container() takes a missing size as 0 and
        // would call the file empty.
        if (!compiled.seek(0) || !compiled.size()) {
            w.damage(notice::input_not_read);
            r.failure = failure::cannot_position;
        } else {
            r.failure = list_container(w, walk);
        }
    } catch (const std::bad_alloc&) {
        r.failure = failure::no_memory;
        // Building the message needs memory too, so a second failure is caught here and only marks
        // the listing as failed.
        try {
            w.damage(notice::no_memory_to_list);
        } catch (const std::bad_alloc&) {
            w.failed = true;
        }
    }
    // finish() stands first so that it is called even after a refused line. A listing that could
    // not be written shows in the status alone; `failure` keeps what was found in the compiled
    // file.
    const bool written = listing.finish() && !w.failed;
    r.status = written && r.failure == failure::none ? status_complete : status_failed;
    return r;
}

list_result list(std::span<const unsigned char> compiled, std::string& listing) {
    memory_input in(compiled);
    string_output out(listing);
    return list(in, out);
}

}  // namespace keldrave
