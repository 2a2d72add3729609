#include "cli/listing.h"

#include <array>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "cli/file_io.h"
#include "output/output_buffer.h"
#include "reader/container_walk.h"
#include "reader/reader.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/line_decoder.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::size_t BYTES_PER_LINE = 8;
constexpr std::size_t BYTES_COLUMN = 3 * BYTES_PER_LINE;  // "xx " per byte
constexpr std::string_view OFFSET_BLANKS = "       ";     // as wide as an offset and its blank

// An output that drops what it is given: the classic run that gives the
// listing its status writes nowhere.
class discard_output final : public output {
public:
    bool write(std::string_view) override { return true; }
};

// An output that keeps what it is given until it is taken.
class kept_output final : public output {
public:
    bool write(std::string_view bytes) override {
        text_.append(bytes);
        return true;
    }
    // Leaves the text empty, so the next record's text starts from nothing.
    std::string take() { return std::exchange(text_, {}); }

private:
    std::string text_;
};

// `digits` is the least width, not a limit: 0x1a with 6 digits gives "00001a", while a larger
// value keeps all its digits. The buffer has room for the 16 digits of a 64-bit value.
std::string hex(std::uint64_t value, int digits) {
    std::array<char, 24> text{};
    const int n = std::snprintf(text.data(), text.size(), "%0*llx", digits, static_cast<unsigned long long>(value));
    return std::string(text.data(), static_cast<std::size_t>(n > 0 ? n : 0));
}

std::string offset_text(std::uint64_t offset) { return hex(offset, 6); }

// The listing's lines, written as they are made.
struct listing_writer {
    output& to;

    void line(std::string_view text) {
        to.write(text);
        to.write("\n");
    }
    void damage(std::string_view text) {
        to.write("!! ");
        line(text);
    }
};

// A decoded line as it may be listed: its first line break (the one between
// it and the line before) goes, the breaks of its continuations are kept
// and every other byte below 0x20 but the tab shows as '?'.
std::string listed_text(std::string_view decoded) {
    // Only one break is removed: "\nA\n  B" becomes "A\n  B", and write_record later splits it at
    // the break that is left.
    if (decoded.starts_with('\n')) decoded.remove_prefix(1);
    std::string text(decoded);
    for (char& c : text) {
        // Where char is signed, a byte from 0x80 up would compare as negative and turn into '?';
        // the cast keeps such bytes as they are.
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
    std::size_t byte_at = 0;
    std::size_t text_at = 0;
    bool first = true;
    // `first` forces one row even when there are neither bytes nor text. A record of 10 bytes with
    // one decoded line takes two rows: the offset, 8 bytes and the text, then blanks and the last
    // 2 bytes.
    while (first || byte_at < bytes.size() || text_at < text.size()) {
        std::string row = first ? offset_text(offset) + " " : std::string(OFFSET_BLANKS);
        std::string column;
        for (std::size_t i = 0; i < BYTES_PER_LINE && byte_at < bytes.size(); ++i, ++byte_at) {
            column += hex(bytes[byte_at], 2);
            column += ' ';
        }
        // Pads a short row to the full 24 characters, so that the text starts in the same column:
        // 2 bytes fill 6 characters and 18 blanks follow.
        column.resize(BYTES_COLUMN, ' ');
        row += column;
        row += ' ';
        if (text_at < text.size()) {
            // Without a further break, find gives npos and the minimum gives the end of the text.
            // text_at then lands one past that end, which the loop condition takes as finished. An
            // empty line between two breaks still uses up a row.
            const std::size_t end = std::min(text.find('\n', text_at), text.size());
            row.append(text, text_at, end - text_at);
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
    // record[0] is the length byte and record[1] the opcode, so a record of one byte has nothing
    // to scan.
    if (record.size() < 2) return;
    const std::uint8_t opcode = record[1];
    if (opcode == OPCODE_LITERAL || opcode == OPCODE_MACRO) return;  // stored text, no items
    // `items` starts at the opcode, which is why the scan begins at p = 1, the first byte behind
    // it.
    const std::uint8_t* items = record.data() + 1;
    const std::size_t available = record.size() - 1;
    std::size_t p = 1;
    while (p < available) {
        const std::size_t length = item_length_within(items, p, available);
        // With a length of 0, p would stand still and the loop would not end, so the rest of the
        // record goes unchecked.
        if (length == 0) return;
        if (items[p] == CODE_NAME || items[p] == CODE_CALL_NAME) {
            const std::uint16_t index = read_u16(items + p + 1);
            // Valid indexes run from 0 to names - 1: with 3 names, index 3 is already marked.
            if (index >= names) {
                // items[p] is record[p + 1], hence the extra 1: for a record at 0x20 and p = 4 the
                // item is at 000025.
                w.damage("name index " + std::to_string(index) + " at " + offset_text(offset + 1 + p) + " past the " +
                         std::to_string(names) + " names");
            }
        }
        p += length;
    }
}

// The records of one block's code bytes, each beside its decoded line.
void list_records(listing_writer& w, block_decoder& d, kept_output& decoded, const walked_block& b,
                  std::uint64_t code_offset) {
    const std::span<const std::uint8_t> code = b.code;
    // Tells the two causes of a short record apart: the file ended before the block's stated code
    // length, or the record's own length byte reaches past a block that is all there.
    const bool cut = code.size() < b.code_length;
    begin_block(d);
    std::size_t at = 0;
    bool first_line = true;
    while (at < code.size()) {
        const std::size_t next = decode_record(d, code, at, first_line, b.names);
        first_line = false;
        // The decoder buffers its text, so it must be flushed into `decoded` before take() below;
        // otherwise the text would show up beside a later record.
        flush_output(d.out.sink.buffer);
        // The length byte does not count itself: a 5 there means a record of 6 bytes. If only 4
        // bytes of the code are left, `present` is 4 and the damage line speaks of the other 2.
        const std::size_t record_bytes = std::size_t{code[at]} + 1;
        const std::size_t present = std::min(record_bytes, code.size() - at);
        const auto record = code.subspan(at, present);
        write_record(w, code_offset + at, record, decoded.take());
        if (present < record_bytes) {
            w.damage(cut ? "the file ends inside this record: " + std::to_string(present) + " of its " +
                               std::to_string(record_bytes) + " bytes present"
                         : "record runs past the end of its block: " + std::to_string(record_bytes - present) +
                               " of its " + std::to_string(record_bytes) + " bytes lie outside");
        }
        // The opcode is the second byte, so it is looked up only when it is present.
        if (present >= 2 && command_index[record[1]] < 0) w.damage("unknown opcode " + hex(record[1], 2));
        mark_name_indexes(w, code_offset + at, record, b.names.size());
        // The loop ends only if decode_record returns a position beyond `at`, also for a record
        // that is cut short.
        at = next;
    }
}

void list_trailer_and_names(listing_writer& w, const walked_block& b) {
    std::string text = "names block at " + offset_text(b.names_offset) + ": trailer";
    // Appended piece by piece: a temporary of " " + hex() trips a false
    // overlap warning of the compiler's string copy.
    for (std::size_t i = 0; i < b.trailer_bytes; ++i) {
        text += ' ';
        text += hex(i == 0 ? b.trailer_first : b.trailer_second, 2);
    }
    // The names count comes behind the trailer, so it is left out when the trailer itself is cut
    // or refused.
    const bool counted = b.damage != block_damage::cut_in_trailer && b.damage != block_damage::bad_trailer;
    if (counted) text += ", names count " + std::to_string(b.names_count);
    w.line(text);
    // Only a warning: the names are still listed below, unlike with a bad second byte, where the
    // walk stops.
    if (b.trailer_warning()) {
        w.damage("first trailer byte " + hex(b.trailer_first, 2) + " is not 01: possible error in trailer");
    }
    // Goes by the names found, which may be fewer than names_count; list_block reports the
    // shortfall afterwards.
    for (std::size_t i = 0; i < b.names.size(); ++i) {
        w.line("  name " + std::to_string(i) + ": " + shown_name(b.names[i]));
    }
}

void list_block(listing_writer& w, block_decoder& d, kept_output& decoded, const container_walk& c,
                std::size_t index) {
    const walked_block& b = c.blocks[index];
    std::string title = "block " + std::to_string(index);
    // Block 0 is the main program and blocks 1 to procedure_count are the procedures. With a count
    // of 2, block 3 is the first to be marked as lying behind them.
    if (index == 0) {
        title += " (main program)";
    } else if (index > c.procedure_count) {
        title += " (behind the " + std::to_string(c.procedure_count) + " procedures the header counts)";
    }
    title += " at " + offset_text(b.offset);
    // Damage is reported where it occurs in the file. This switch handles damage in the length
    // field, which leaves no code to list; the one after the names handles what was found in the
    // names block.
    switch (b.damage) {
        case block_damage::cut_in_length:
            w.line(title);
            w.damage(b.offset == c.size ? "the file ends where this block should begin"
                                        : "the file ends inside the block length");
            return;
        case block_damage::zero_length:
        case block_damage::malformed_length:
            w.line(title + ": stored length " + hex(b.stored_length, 4));
            w.damage("a stored length of " + std::to_string(b.stored_length) +
                     " is no block length: the walk ends here");
            return;
        default: break;
    }
    w.line(title + ": stored length " + hex(b.stored_length, 4) + ", " + std::to_string(b.code_length) +
           " code bytes");
    // The code begins behind the two bytes of the stored length.
    list_records(w, d, decoded, b, b.offset + 2);
    // Must come before the names block is listed, because a file that ends in the code has none to
    // show.
    if (b.damage == block_damage::cut_in_code) {
        w.damage("the file ends inside the code: " + std::to_string(b.code_length - b.code.size()) + " of " +
                 std::to_string(b.code_length) + " code bytes missing; the names block is lost");
        return;
    }
    list_trailer_and_names(w, b);
    switch (b.damage) {
        case block_damage::cut_in_trailer: w.damage("the file ends inside the names block's trailer"); break;
        case block_damage::bad_trailer:
            w.damage("second trailer byte " + hex(b.trailer_second, 2) + " is not 55: the walk ends here");
            break;
        case block_damage::names_count_too_large:
            w.damage("a names count from 32768 up is refused: the walk ends here");
            break;
        case block_damage::cut_in_names:
            w.damage("the file ends inside the names: " + std::to_string(b.names.size()) + " of " +
                     std::to_string(b.names_count) + " present");
            break;
        default: break;
    }
}

void list_directory(listing_writer& w, const container_walk& c) {
    if (c.procedure_count == 0) {
        w.line("directory: none, the header counts no procedures");
        return;
    }
    if (!c.directory_present) {
        w.damage("the file is shorter than its directory of " + std::to_string(c.procedure_count) + " entries (" +
                 std::to_string(DIRECTORY_ENTRY_BYTES * c.procedure_count) + " bytes)");
        return;
    }
    w.line("directory at " + offset_text(c.directory_offset) + ": entries " + std::to_string(c.procedure_count));
    if (!c.directory_behind_blocks()) {
        w.damage("the directory does not fit the file: it begins " +
                 std::to_string(c.walk_end - c.directory_offset) + " bytes before the end of the last block");
    } else if (c.directory_offset > c.walk_end && c.blocks_whole()) {
        w.damage(std::to_string(c.directory_offset - c.walk_end) +
                 " bytes between the last block and the directory belong to no block");
    }
    // Entry j goes with block j + 1, since block 0 is the main program and has no entry.
    for (std::size_t j = 0; j < c.directory.size(); ++j) {
        w.line("  entry " + std::to_string(j + 1) + ": " + shown_name(c.directory[j]) + " (block " +
               std::to_string(j + 1) + ")");
    }
}

void list_container(listing_writer& w, block_decoder& d, kept_output& decoded, const container_walk& c) {
    if (c.size == 0) {
        w.damage("the file is empty");
        return;
    }
    std::string header = "header at " + offset_text(0) + ": ";
    header += c.signature_ok ? "signature fb" : "signature not fb";
    if (c.count_present) header += ", procedure count " + std::to_string(c.procedure_count);
    w.line(header);
    // A wrong signature does not stop the listing; only an empty file or an incomplete header
    // does.
    if (!c.signature_ok) w.damage("the first byte is not that of a compiled program");
    if (!c.header_complete) {
        w.damage("the file ends inside the header: " + std::to_string(c.size) + " of " +
                 std::to_string(HEADER_BYTES) + " bytes present");
        return;
    }
    for (std::size_t i = 0; i < c.blocks.size(); ++i) list_block(w, d, decoded, c, i);
    // The header counts procedures only; the main program adds one.
    const std::size_t counted = std::size_t{c.procedure_count} + 1;
    if (c.blocks.size() < counted) {
        // A last block that was found damaged counts as missing too. With 5 blocks counted and 3
        // found, the line says "blocks 2 to 4" if the third is damaged and "blocks 3 to 4" if it
        // is whole.
        const std::size_t first_missing = c.blocks.empty() || c.blocks.back().whole() ? c.blocks.size()
                                                                                      : c.blocks.size() - 1;
        w.damage("blocks " + std::to_string(first_missing) + " to " + std::to_string(counted - 1) +
                 " of the header's count are not found whole");
    }
    list_directory(w, c);
    w.line("end of file at " + offset_text(c.size));
}

}  // namespace

int list(input& compiled, output& listing) {
    listing_writer w{listing};
    if (!compiled.open()) {
        w.damage("the input cannot be opened");
        listing.finish();
        return status_failed;
    }
    const auto file = read_whole(compiled);
    if (!file) {
        w.damage("the input cannot be read whole");
        listing.finish();
        return status_failed;
    }
    try {
        // Declared before the decoder, which holds a pointer to it, so that it is destroyed after
        // the decoder.
        kept_output decoded;
        const auto decoder = std::make_unique<block_decoder>(&decoded);
        list_container(w, *decoder, decoded, walk_container(*file));
    } catch (const std::bad_alloc&) {
        // What has been listed so far stands, and the run goes on to work out the status.
        w.damage("no memory to go on listing");
    }
    // The status is the classic run's on the same bytes.
    memory_input again(*file);
    discard_output source;
    discard_output console;
    options how;
    how.date = 0;
    const result r = decompile(again, how, source, console);
    const bool written = listing.finish();
    return written ? r.status : status_failed;
}

int run_list(const command_line& line) {
    // operands[0] exists because parse_command_line chooses the list mode only for exactly one
    // operand; any other caller must see to that itself.
    file_input in(line.operands[0]);
    stream_output out(stdout);
    const int status = list(in, out);
    // The listing says only that the input could not be opened or read; the system's reason goes
    // to standard error, after list has finished its output.
    if (!in.reason().empty()) report_file_error(line.operands[0], in.reason());
    return status;
}

}  // namespace keldrave
