#include "reader/reader.h"

namespace keldrave {

namespace {

// Reads one name of 10 bytes into a record, lower-cased. False at end of file.
bool read_name(byte_reader& in, name& record) {
    for (std::size_t p = 0; p < NAME_BYTES; ++p) {
        const auto c = in.byte();
        if (!c) return false;
        record.chars[p] = shown_name_byte(*c);
    }
    record.chars[NAME_BYTES] = '\0';
    return true;
}

}  // namespace

failure read_number_modules(reader_state& S) {
    if (!S.bytes.byte()) return failure::empty_input;
    for (int i = 1; i <= 3; ++i) {
        if (!S.bytes.byte()) return failure::unexpected_end_of_input;
    }
    std::uint16_t count = 0;
    S.count_cut = read_length(S, count) != failure::none;
    S.procedure_count = count;
    return failure::none;
}

failure load_procedure_names(reader_state& S, std::span<name> procedure_names) {
    const std::uint16_t count = S.procedure_count;
    if (count == 0) return failure::none;
    // The directory is found only by its distance from the end. A file
    // shorter than its directory would have it start before the file does:
    // refuse it rather than take names from wherever the input stands.
    const std::uint64_t directory_bytes = DIRECTORY_ENTRY_BYTES * count;
    const auto size = S.bytes.size();
    if (!size) return failure::cannot_position;
    if (*size < directory_bytes) {
        if (!S.bytes.seek(0)) return failure::cannot_position;
        return S.bytes.byte() != SIGNATURE ? failure::not_compiled : failure::shorter_than_directory;
    }
    if (!S.bytes.seek(*size - directory_bytes)) return failure::cannot_position;
    for (std::size_t j = 0; j < count && j < procedure_names.size(); ++j) {
        if (!read_name(S.bytes, procedure_names[j])) return failure::unexpected_end;
        for (int k = 0; k < 4; ++k) S.bytes.byte();  // not interpreted
    }
    return failure::none;
}

failure read_header(reader_state& S) {
    if (S.bytes.byte() != SIGNATURE) return failure::not_compiled;
    for (std::uint64_t i = 1; i < HEADER_BYTES; ++i) {
        if (!S.bytes.byte()) return failure::unexpected_end_of_input;
    }
    return failure::none;
}

failure read_length(reader_state& S, std::uint16_t& value) {
    const auto low = S.bytes.byte();
    const auto high = low ? S.bytes.byte() : std::nullopt;
    if (!high) return failure::unexpected_end;
    value = static_cast<std::uint16_t>(*low + 256 * *high);
    return failure::none;
}

failure read_code_length(reader_state& S, std::uint16_t& code_length) {
    std::uint16_t stored = 0;
    if (const failure f = read_length(S, stored); f != failure::none) return f;
    if (stored == 0) return failure::zero_block_length;
    // The length counts its own two bytes; 1 cannot be a block.
    if (stored == 1) return failure::malformed_block_length;
    code_length = static_cast<std::uint16_t>(stored - 2);
    return failure::none;
}

failure load_code(reader_state& S, std::span<std::uint8_t> code) {
    return S.bytes.bytes(code) ? failure::none : failure::unexpected_end;
}

failure number_names(reader_state& S, std::uint16_t& names_count) {
    const auto first = S.bytes.byte();
    if (!first) return failure::unexpected_end;
    S.trailer_warning = *first != TRAILER_FIRST;
    // A missing second byte and a wrong one read alike.
    if (S.bytes.byte() != TRAILER_SECOND) return failure::unexpected_end;
    std::uint16_t count = 0;
    if (const failure f = read_length(S, count); f != failure::none) return f;
    if (count >= NAMES_COUNT_LIMIT) return failure::names_count_too_large;
    names_count = count;
    return failure::none;
}

failure load_names(reader_state& S, std::span<name> names) {
    for (name& record : names) {
        if (!read_name(S.bytes, record)) return failure::unexpected_end;
    }
    return failure::none;
}

}  // namespace keldrave
