/*
 * Each builder step appends its bytes to one growing vector and returns the builder, so the chain
 * of calls is the layout of the file: header first, then the blocks, then the directory. Nothing
 * is checked or patched later, which is why counts and lengths must be right when passed in, and
 * why a test can also store wrong ones on purpose. The free functions work bottom up: items are
 * small byte vectors, a record puts a length and an opcode before them, and the joined records
 * become a block's code. The remaining helpers run such bytes through the library and collect the
 * text it writes.
 */
#include "support/fox_builder.h"

#include <bit>
#include <cstdio>
#include <fstream>

#include <memory>

#include "output/output_buffer.h"
#include "reader/name.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/line_decoder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {

namespace {

// Low byte first, whatever the host's byte order: 0x0140 is stored as 40 01.
void put16(bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The field is always 10 bytes: a longer text is cut without notice, a shorter one filled with
// zeros.
void put_name(bytes& b, std::string_view text) {
    for (std::size_t i = 0; i < 10; ++i) b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

template <typename List>
void put_names(bytes& b, const List& list) {
    for (std::string_view text : list) put_name(b, text);
}

// Head bytes followed by a body.
bytes prefixed(std::initializer_list<std::uint8_t> head, const bytes& body) {
    bytes b;
    b.reserve(head.size() + body.size());
    b.insert(b.end(), head.begin(), head.end());
    for (const std::uint8_t byte : body) b.push_back(byte);
    return b;
}

}  // namespace

// 1 signature byte, 3 zeros, 2 count bytes and 28 zeros make the 34 bytes. The count is not
// compared with the blocks or directory entries added later.
fox_builder& fox_builder::header(std::uint16_t procedure_count, std::uint8_t signature) {
    data_.push_back(signature);
    data_.insert(data_.end(), {0x00, 0x00, 0x00});
    put16(data_, procedure_count);
    data_.insert(data_.end(), 28, 0x00);
    return *this;
}

// The value is stored as given, so a malformed length such as 1 can be written; block() computes a
// matching one.
fox_builder& fox_builder::length(std::uint16_t stored_length) {
    put16(data_, stored_length);
    return *this;
}

fox_builder& fox_builder::code(const bytes& code_bytes) {
    data_.insert(data_.end(), code_bytes.begin(), code_bytes.end());
    return *this;
}

// The count is the first parameter but the last field written, behind the two marker bytes.
fox_builder& fox_builder::trailer(std::uint16_t names_count, std::uint8_t first, std::uint8_t second) {
    data_.push_back(first);
    data_.push_back(second);
    put16(data_, names_count);
    return *this;
}

fox_builder& fox_builder::names(std::initializer_list<std::string_view> list) {
    put_names(data_, list);
    return *this;
}

fox_builder& fox_builder::names(const std::vector<std::string>& list) {
    put_names(data_, list);
    return *this;
}

fox_builder& fox_builder::block(const bytes& code_bytes, std::initializer_list<std::string_view> list) {
    // The added 2 covers the length field itself: a lone RETURN record is 2 bytes, so 4 is stored.
    // Above 65533 code bytes the cast would wrap.
    length(static_cast<std::uint16_t>(code_bytes.size() + 2)).code(code_bytes);
    return trailer(static_cast<std::uint16_t>(list.size())).names(list);
}

fox_builder& fox_builder::block(const bytes& code_bytes, const std::vector<std::string>& list) {
    length(static_cast<std::uint16_t>(code_bytes.size() + 2)).code(code_bytes);
    return trailer(static_cast<std::uint16_t>(list.size())).names(list);
}

fox_builder& fox_builder::directory(std::initializer_list<std::string_view> list) {
    for (std::string_view text : list) {
        put_name(data_, text);
        // Four zero bytes after the 10 of the name complete the 14-byte entry.
        data_.insert(data_.end(), 4, 0x00);
    }
    return *this;
}

fox_builder& fox_builder::directory(const std::vector<std::string>& list) {
    for (std::string_view text : list) {
        put_name(data_, text);
        data_.insert(data_.end(), 4, 0x00);
    }
    return *this;
}

fox_builder& fox_builder::raw(const bytes& more) { return code(more); }

bool fox_builder::write(const std::string& path) const {
    // Binary mode keeps a 0x0A byte from being translated on platforms that do so. A failed open
    // also ends in false, since the stream stays failed.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
    return static_cast<bool>(file);
}

bytes join(std::initializer_list<bytes> items) {
    bytes b;
    for (const bytes& item : items) b.insert(b.end(), item.begin(), item.end());
    return b;
}

bytes record(std::uint8_t opcode, std::initializer_list<bytes> items) {
    const bytes body = join(items);
    // The length counts the opcode and the items but not itself: one name item of 3 bytes gives 4.
    // Items may total 254 bytes at most; one more wraps the length to 0.
    return prefixed({static_cast<std::uint8_t>(body.size() + 1), opcode}, body);
}

bytes records(std::initializer_list<bytes> list) { return join(list); }

bytes mark() { return {CODE_MARK}; }

bytes name_item(std::uint16_t index) {
    bytes b{CODE_NAME};
    put16(b, index);
    return b;
}

bytes call_name(std::uint16_t index) {
    bytes b{CODE_CALL_NAME};
    put16(b, index);
    return b;
}

bytes byte_const(std::uint8_t width, std::uint8_t value) { return {CODE_BYTE, width, value}; }

bytes word_const(std::uint8_t width, std::uint16_t value) {
    bytes b{CODE_WORD, width};
    put16(b, value);
    return b;
}

bytes double_const(std::uint8_t width, std::uint8_t decimals, double value) {
    bytes b{CODE_DOUBLE, width, decimals};
    auto bits = std::bit_cast<std::uint64_t>(value);
    // The lowest byte goes first, so 1.0 becomes six zero bytes, then F0 and 3F.
    for (int i = 0; i < 8; ++i, bits >>= 8) b.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    return b;
}

bytes string_const(std::string_view text) {
    // The length is a single byte, so a text must not exceed 255 bytes: a longer one would be
    // appended whole behind a wrapped length.
    return prefixed({CODE_STRING, static_cast<std::uint8_t>(text.size())}, bytes(text.begin(), text.end()));
}

bytes code_byte(std::uint8_t one_byte) { return {one_byte}; }

bytes expr(std::initializer_list<bytes> items) {
    // Braces matter in bytes{...}: they make a vector holding that one code, where parentheses
    // would make one of that many zeros.
    return join({bytes{CODE_EXPR_BEGIN}, join(items), bytes{CODE_EXPR_END}});
}

bytes label(std::uint16_t value) { return word_const(0, value); }

bytes macro_line(std::string_view text) {
    bytes body(text.begin(), text.end());
    body.push_back(0x00);
    // The closing byte is already in the body, so "DO &prog", 8 characters, gets the length 10.
    return prefixed({static_cast<std::uint8_t>(body.size() + 1), OPCODE_MACRO}, body);
}

bytes literal_line(std::string_view text) {
    bytes body = prefixed({0x00}, bytes(text.begin(), text.end()));
    body.push_back(0x00);
    // With the leading and closing bytes and the opcode, the length is the text's size plus 3,
    // which limits the text to 252 bytes.
    return prefixed({static_cast<std::uint8_t>(body.size() + 1), OPCODE_LITERAL}, body);
}

run_result run_bytes(const bytes& input) {
    run_result r;
    options how;
    how.input_name = "in.fox";
    how.output_name = "out.prg";
    // A fixed date keeps the output the same from run to run, so tests can compare it.
    how.date = 634053909;
    r.result = decompile(input, how, r.output, r.console);
    r.status = r.result.status;
    return r;
}

// A run of other characters becomes one underscore, and none is left at either end: " a -- b!"
// gives "a_b". Descriptions that differ only in punctuation therefore collide.
std::string test_name(std::string_view description) {
    std::string name;
    for (const char ch : description) {
        const bool word = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (word) {
            name += ch;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

std::string before_banner(const std::string& console) {
    constexpr std::string_view COMPLETE =
        "\n\n         K E L D R A V E  execution complete \n\n         ___________________________________ \n\n";
    constexpr std::string_view TERMINATED =
        "         K E L D R A V E  execution terminated\n\n         ___________________________________ \n\n\n";
    for (const std::string_view banner : {COMPLETE, TERMINATED}) {
        // Only a banner at the very end is cut; a transcript with neither comes back unchanged.
        if (console.ends_with(banner)) return console.substr(0, console.size() - banner.size());
    }
    return console;
}

std::string captured_line::text() {
    // Text still waiting in the line's buffer reaches the output only through this flush. The
    // output is not cleared, so a later call returns the earlier text too.
    flush_output(line.sink.buffer);
    return out.text();
}

std::vector<name> loaded_names(const std::vector<std::string>& list) {
    std::vector<name> records;
    for (std::string_view text : list) {
        // Zero-initialised, so the bytes behind a short name stay zero.
        name record{};
        for (std::size_t i = 0; i < NAME_BYTES && i < text.size(); ++i) {
            // The cast keeps bytes above 0x7F from arriving as negative values where char is
            // signed.
            record.chars[i] = shown_name_byte(static_cast<unsigned char>(text[i]));
        }
        records.push_back(record);
    }
    return records;
}

std::string decode_records(const bytes& code_bytes, const std::vector<std::string>& names) {
    const std::vector<name> records = loaded_names(names);
    captured_output out;
    // A new decoder for each call means no block state carries over. It writes to the output
    // declared before it, which therefore outlives it.
    const auto decoder = std::make_unique<block_decoder>(&out);
    decode_block(*decoder, code_bytes, records);
    flush_output(decoder->out.sink.buffer);
    return out.text();
}

}  // namespace keldrave::test
