/*
 * Reads the fixed prefix, then the field descriptors, and only at the end compares the numbers
 * with each other and with the file's size. A fault does not discard what was read: numbers and
 * fields stay filled in beside it, except for a file shorter than the prefix, which returns at
 * once with defaults.
 */
#include "data_files/dbf_header.h"

#include <algorithm>

#include "data_files/little_endian.h"

namespace keldrave {

namespace {

// Needs a full descriptor, since the offsets are fixed; a name without a zero byte takes all 11
// bytes.
dbf_field read_descriptor(std::span<const std::uint8_t> descriptor) {
    dbf_field field;
    const auto name = descriptor.first(DBF_NAME_BYTES);
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    field.name.assign(name.begin(), end);
    field.type = static_cast<char>(descriptor[11]);
    field.width = descriptor[16];
    field.decimals = descriptor[17];
    return field;
}

}  // namespace

dbf_header read_dbf_header(std::span<const std::uint8_t> head, std::uint64_t file_size) {
    dbf_header h;
    // Only the bytes the file holds are read.
    const std::span<const std::uint8_t> bytes =
        head.first(static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), file_size)));
    if (bytes.size() < DBF_PREFIX_BYTES) {
        h.fault = {header_damage::database_cut, {file_size, 0, 0}};
        return h;
    }
    h.version = bytes[0];
    h.record_count = u32_at(bytes, 4);
    h.header_length = u16_at(bytes, 8);
    h.record_length = u16_at(bytes, 10);

    // The descriptors, up to their end byte, within the header and the file.
    const std::size_t header_end = std::min<std::size_t>(h.header_length, bytes.size());
    bool ended = false;
    for (std::size_t at = DBF_PREFIX_BYTES; at < header_end; at += DBF_DESCRIPTOR_BYTES) {
        if (bytes[at] == DBF_FIELDS_END) {
            ended = true;
            break;
        }
        // A descriptor cut by the header's length or the file's end is dropped, and ended stays
        // false.
        if (header_end - at < DBF_DESCRIPTOR_BYTES) break;
        h.fields.push_back(read_descriptor(bytes.subspan(at, DBF_DESCRIPTOR_BYTES)));
    }

    std::uint64_t fields_take = 1;  // the deletion byte
    for (const dbf_field& field : h.fields) fields_take += field.width;
    // Guards the division by zero and the unsigned subtraction from wrapping. With 1000 bytes, a
    // header of 97 and records of 100, 903 / 100 holds 9 records.
    if (h.record_length > 0 && file_size >= h.header_length) {
        h.records_held = (file_size - h.header_length) / h.record_length;
    }
    // The first match wins. A zero record length never reaches the last check, because fields_take
    // is at least 1.
    if (h.header_length > file_size) {
        h.fault = {header_damage::header_past_end, {h.header_length, file_size, 0}};
    } else if (!ended) {
        h.fault = {header_damage::fields_past_header, {h.header_length, 0, 0}};
    } else if (h.fields.empty()) {
        h.fault = {header_damage::no_fields, {}};
    } else if (fields_take != h.record_length) {
        h.fault = {header_damage::record_length, {h.record_length, fields_take, 0}};
    } else if (h.record_count > h.records_held) {
        h.fault = {header_damage::records_past_end, {h.record_count, h.record_length, h.records_held}};
    }
    return h;
}

}  // namespace keldrave
