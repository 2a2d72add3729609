#include "reader/reader.h"

#include <algorithm>

#include "driver/console.h"

namespace keldrave {

std::uint16_t procedure_count = 0;

namespace {

constexpr std::string_view UNEXPECTED_END = "Unexpected end of file.";
constexpr std::string_view UNEXPECTED_END_OF_INPUT = "Unexpected end of input file.";
constexpr std::string_view NOT_COMPILED = "File is not a compiled Foxbase program.";

// One byte, or -1 once the stream has nothing left. A read error counts as
// the end of the file: nothing behind it can be trusted.
int read_byte(std::FILE* in) {
    const int c = getc_unlocked(in);
    return c == EOF ? -1 : c;
}

// Reads one name of 10 bytes into a record, lower-cased. False at end of file.
bool read_name(std::FILE* in, name& record) {
    for (std::size_t p = 0; p < NAME_BYTES; ++p) {
        const int c = read_byte(in);
        if (c < 0) return false;
        record.name[p] = lower_name_byte(c);
    }
    record.name[NAME_BYTES] = '\0';
    return true;
}

// The next two bytes as a little-endian number. At end of file the message
// is printed and the result is false.
bool read_number(std::FILE* in, std::uint16_t& value) {
    const int low = read_byte(in);
    const int high = low < 0 ? -1 : read_byte(in);
    if (high < 0) {
        print_message(UNEXPECTED_END);
        return false;
    }
    value = static_cast<std::uint16_t>(low + 256 * high);
    return true;
}

}  // namespace

std::int16_t read_number_modules(std::FILE* in) {
    if (read_byte(in) < 0) {
        print_message("Empty input file.");
        return READ_FAILED;
    }
    for (int i = 1; i <= 3; ++i) {
        if (read_byte(in) < 0) {
            print_message(UNEXPECTED_END_OF_INPUT);
            return READ_FAILED;
        }
    }
    // A file that ends inside the count leaves N at 0; the header check
    // that follows then fails.
    procedure_count = read_length(in);
    return READ_OK;
}

std::int16_t load_procedure_names(std::FILE* in, std::uint16_t count, std::span<name> procedure_names) {
    if (count == 0) {
        std::fseek(in, 0, SEEK_END);
        return READ_OK;
    }
    // The directory is found only by its distance from the end. A file
    // shorter than its directory would have it start before the file does:
    // refuse it rather than take names from wherever the stream stands.
    const long directory_bytes = DIRECTORY_ENTRY_BYTES * count;
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
    if (size < directory_bytes) {
        std::fseek(in, 0, SEEK_SET);
        if (size < 0) {
            print_message("Can not position in input file.");
        } else if (read_byte(in) != SIGNATURE) {
            print_message(NOT_COMPILED);
        } else {
            print_message("File is shorter than its procedure directory.");
        }
        return READ_FAILED;
    }
    std::fseek(in, size - directory_bytes, SEEK_SET);
    for (std::size_t j = 0; j < count && j < procedure_names.size(); ++j) {
        if (!read_name(in, procedure_names[j])) {
            print_message(UNEXPECTED_END);
            return READ_FAILED;
        }
        for (int k = 0; k < 4; ++k) read_byte(in);  // not interpreted
    }
    return READ_OK;
}

std::int16_t read_header(std::FILE* in) {
    if (read_byte(in) != SIGNATURE) {
        print_message(NOT_COMPILED);
        return READ_FAILED;
    }
    for (long i = 1; i < HEADER_BYTES; ++i) {
        if (read_byte(in) < 0) {
            print_message(UNEXPECTED_END_OF_INPUT);
            return READ_FAILED;
        }
    }
    return READ_OK;
}

std::uint16_t read_length(std::FILE* in) {
    std::uint16_t value = 0;
    return read_number(in, value) ? value : 0;
}

std::int16_t load_code(std::FILE* in, std::uint16_t code_length, std::span<std::uint8_t> code) {
    const std::size_t wanted = std::min<std::size_t>(code_length, code.size());
    if (std::fread(code.data(), 1, wanted, in) != wanted) {
        print_message(UNEXPECTED_END);
        return READ_FAILED;
    }
    return READ_OK;
}

std::int16_t number_names(std::FILE* in) {
    const int first = read_byte(in);
    if (first < 0) {
        print_message(UNEXPECTED_END);
        return -1;
    }
    if (first != TRAILER_FIRST) print_message("Warning - possible error in trailer.");
    const int second = read_byte(in);
    if (second != TRAILER_SECOND) {  // a missing byte and a wrong one read alike
        print_message(UNEXPECTED_END);
        return -1;
    }
    std::uint16_t count = 0;
    if (!read_number(in, count)) return -1;
    // Counts from 32768 up come back negative and are refused by the driver.
    return static_cast<std::int16_t>(count);
}

std::int16_t load_names(std::FILE* in, std::int16_t names_count, std::span<name> names) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(names_count < 0 ? 0 : names_count) && k < names.size(); ++k) {
        if (!read_name(in, names[k])) {
            print_message(UNEXPECTED_END);
            return READ_FAILED;
        }
    }
    return READ_OK;
}

}  // namespace keldrave
