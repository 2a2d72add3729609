/*
 * Builds .DBF and .NDX images as byte vectors in memory. The chained setters only store parts, and
 * each data() lays them out afresh from offset zero, so it can be called again after further
 * changes. A header number set by a test replaces the computed one in its own bytes alone; the
 * layout behind it still follows the parts. Fields have to be added before records, because a
 * record is formatted on entry.
 */
#include "support/data_file_builder.h"

#include <algorithm>

namespace keldrave::test {

namespace {

// Writes the low byte first over bytes that must already exist: 0x1234 becomes 34 12.
void put_u16(data_bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(data_bytes& bytes, std::size_t at, std::uint32_t value) {
    put_u16(bytes, at, static_cast<std::uint16_t>(value));
    put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

dbf_builder& dbf_builder::version(std::uint8_t byte) {
    version_ = byte;
    return *this;
}

dbf_builder& dbf_builder::field(std::string_view name, char type, std::uint8_t width, std::uint8_t decimals) {
    fields_.push_back({std::string(name), type, width, decimals});
    return *this;
}

dbf_builder& dbf_builder::no_fields_end() {
    fields_end_ = false;
    return *this;
}

// Formats against the fields known so far; a field added later does not widen the record. With
// fields of width 5 and 3, the single value ABCDEFG gives the mark, ABCDE and three blanks, 9
// bytes. Values beyond the fields are ignored.
dbf_builder& dbf_builder::record(std::initializer_list<std::string_view> values, bool deleted) {
    std::string record(1, deleted ? '*' : ' ');
    const std::string_view* value = values.begin();
    for (const field_part& f : fields_) {
        std::string text(value != values.end() ? value++->substr(0, f.width) : std::string_view());
        text.resize(f.width, ' ');
        record += text;
    }
    records_.push_back(std::move(record));
    return *this;
}

dbf_builder& dbf_builder::record_count(std::uint32_t count) {
    record_count_ = count;
    return *this;
}

dbf_builder& dbf_builder::header_length(std::uint16_t length) {
    header_length_ = length;
    return *this;
}

dbf_builder& dbf_builder::record_length(std::uint16_t length) {
    record_length_ = length;
    return *this;
}

data_bytes dbf_builder::data() const {
    data_bytes bytes(32, 0);
    bytes[0] = version_;
    bytes[1] = 90;  // 1990-02-03
    bytes[2] = 2;
    bytes[3] = 3;
    // Starts at 1 for the deletion mark in front of the fields.
    std::uint16_t record_length = 1;
    for (const field_part& f : fields_) {
        record_length = static_cast<std::uint16_t>(record_length + f.width);
        data_bytes descriptor(32, 0);
        std::copy_n(f.name.begin(), std::min<std::size_t>(f.name.size(), 11), descriptor.begin());
        descriptor[11] = static_cast<std::uint8_t>(f.type);
        descriptor[16] = f.width;
        descriptor[17] = f.decimals;
        bytes.insert(bytes.end(), descriptor.begin(), descriptor.end());
    }
    if (fields_end_) bytes.push_back(0x0D);
    put_u32(bytes, 4, record_count_.value_or(static_cast<std::uint32_t>(records_.size())));
    // The vector ends with the header at this point, so its size is the header length: two fields
    // and the end byte give 32 + 64 + 1 = 97. The records must be appended after this.
    put_u16(bytes, 8, header_length_.value_or(static_cast<std::uint16_t>(bytes.size())));
    put_u16(bytes, 10, record_length_.value_or(record_length));
    for (const std::string& record : records_) bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.push_back(0x1A);
    return bytes;
}

ndx_builder& ndx_builder::key(std::string_view expression, std::uint16_t key_length, bool numeric) {
    key_ = expression;
    key_length_ = key_length;
    numeric_ = numeric;
    return *this;
}

ndx_builder& ndx_builder::unique() {
    unique_ = true;
    return *this;
}

ndx_builder& ndx_builder::pages(std::uint32_t count) {
    pages_ = count;
    return *this;
}

ndx_builder& ndx_builder::root_page(std::uint32_t page) {
    root_page_ = page;
    return *this;
}

ndx_builder& ndx_builder::page_count(std::uint32_t count) {
    page_count_ = count;
    return *this;
}

ndx_builder& ndx_builder::no_key_end() {
    key_end_ = false;
    return *this;
}

data_bytes ndx_builder::data() const {
    constexpr std::size_t page = 512;
    data_bytes bytes(page * (1 + pages_), 0);
    put_u32(bytes, 0, root_page_.value_or(1));
    put_u32(bytes, 4, page_count_.value_or(1 + pages_));
    put_u16(bytes, 12, key_length_);
    // An entry: the key behind a page number and a record number, in
    // whole four-byte words.
    const auto entry = static_cast<std::uint16_t>((key_length_ + 8 + 3) / 4 * 4);
    // With the default key length of 10, entry is (10 + 8 + 3) / 4 * 4 = 20, and 508 / 20 gives 25
    // entries.
    put_u16(bytes, 14, static_cast<std::uint16_t>((page - 4) / entry));
    put_u16(bytes, 16, numeric_ ? 1 : 0);
    put_u16(bytes, 18, entry);
    bytes[23] = unique_ ? 1 : 0;
    const std::size_t room = page - 24;
    // Copying at most 487 of the 488 bytes leaves a zero of the cleared page behind the
    // expression.
    std::copy_n(key_.begin(), std::min(key_.size(), room - 1), bytes.begin() + 24);
    // A five-character expression is followed by its last character from offset 29 to 511.
    if (!key_end_)
        std::fill(bytes.begin() + 24 + static_cast<std::ptrdiff_t>(std::min(key_.size(), room)), bytes.begin() + page,
                  static_cast<std::uint8_t>(key_.empty() ? 'x' : key_.back()));
    return bytes;
}

}  // namespace keldrave::test
