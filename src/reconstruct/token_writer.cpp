#include "reconstruct/token_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "output/line_writer.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/fixed_point.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::string_view DIGIT_PAIRS =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of a value below 65536.
constexpr std::size_t digit_count(unsigned value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
}

// Decimal digits of a 16-bit value, zero-padded on the left to
// display_length, written at `to`: at most 255 characters. The digits are
// put in place from the last one back, two at a time.
std::size_t unsigned_digits(char* to, unsigned value, std::uint8_t display_length) {
    const std::size_t count = digit_count(value);
    const std::size_t zeros = display_length > count ? display_length - count : 0;
    if (zeros != 0) std::memset(to, '0', zeros);
    char* last = to + zeros + count;
    while (value >= 100) {
        last -= 2;
        std::memcpy(last, DIGIT_PAIRS.data() + (value % 100) * 2, 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(last - 2, DIGIT_PAIRS.data() + value * 2, 2);
    } else {
        last[-1] = static_cast<char>('0' + value);
    }
    return zeros + count;
}

// The digits of unsigned_digits, formatted into write_string.
std::string_view unsigned_text(line_output& o, unsigned value, std::uint8_t display_length) {
    const std::size_t length = unsigned_digits(o.write_string.data(), value, display_length);
    o.write_string[length] = '\0';
    o.write_string_length = length;
    return {o.write_string.data(), length};
}

// A double in fixed point, zero-padded on the left to display_length,
// written at `to`, which has room for NUMBER_TEXT_SIZE characters.
std::size_t double_digits(char* to, double double_nbr, std::uint8_t display_length, std::uint8_t display_dec) {
    if (!std::isfinite(double_nbr)) {
        // Infinities and NaNs are padded with blanks, as the C library does.
        const int length = std::snprintf(to, NUMBER_TEXT_SIZE, "%0*.*f", static_cast<int>(display_length),
                                         static_cast<int>(display_dec), double_nbr);
        if (length <= 0) return 0;
        return std::min<std::size_t>(static_cast<std::size_t>(length), NUMBER_TEXT_SIZE - 1);
    }
    return format_fixed(double_nbr, display_length, display_dec, std::span<char>(to, NUMBER_TEXT_SIZE));
}

// A double in fixed point, formatted into number_text.
std::string_view double_text(line_output& o, double double_nbr, std::uint8_t display_length, std::uint8_t display_dec) {
    return {o.number_text.data(), double_digits(o.number_text.data(), double_nbr, display_length, display_dec)};
}

// The delimiter pair for a quoted constant: the first of "", '' and [] that
// the text does not contain. A text that holds all three kinds gets "" and
// cannot read back as it was: the format stores no escape.
std::array<char, 2> quotes_for(std::string_view text) {
    if (text.find('"') == std::string_view::npos) return {'"', '"'};
    if (text.find('\'') == std::string_view::npos) return {'\'', '\''};
    if (text.find('[') == std::string_view::npos && text.find(']') == std::string_view::npos) return {'[', ']'};
    return {'"', '"'};
}

// The characters of a character constant: a C text, which ends at its
// first zero byte.
std::string_view constant_characters(const std::uint8_t* token_ptr) {
    const std::size_t string_length = token_ptr[1];
    const auto* characters = reinterpret_cast<const char*>(token_ptr + 2);
    const auto* zero = static_cast<const char*>(std::memchr(characters, 0, string_length));
    return {characters, zero != nullptr ? static_cast<std::size_t>(zero - characters) : string_length};
}

// A character constant between its delimiters, written at `to`: at most 255
// characters and the two quotes.
std::size_t quoted_characters(char* to, std::string_view text) {
    const auto [open, close] = quotes_for(text);
    to[0] = open;
    std::memcpy(to + 1, text.data(), text.size());
    to[text.size() + 1] = close;
    return text.size() + 2;
}

std::string_view string_constant_text(line_output& o, const std::uint8_t* token_ptr) {
    const std::string_view text = constant_characters(token_ptr);
    const bool quoted = o.token_flag || (o.command_opcode == OPCODE_FIND && !text.empty() && text.front() == ' ');
    if (!quoted) return text;
    o.write_string_length = quoted_characters(o.write_string.data(), text);
    o.write_string[o.write_string_length] = '\0';
    return {o.write_string.data(), o.write_string_length};
}

double double_at(const std::uint8_t* p) {
    std::uint64_t bits = 0;  // little-endian IEEE 754
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, sizeof bits);
    } else {
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    }
    return std::bit_cast<double>(bits);
}

}  // namespace

std::string_view name_at(std::span<const name> names, std::uint16_t name_sub) {
    if (name_sub >= names.size()) return MISSING_NAME;
    return name_text(names[name_sub]);
}

bool has_token_text(std::uint8_t code) {
    return (code >= CODE_CALL_NAME && code <= CODE_STRING) || operator_index[code] >= 0 || function_index[code] >= 0;
}

std::string_view token_text(line_output& o, const std::uint8_t* token_ptr, std::span<const name> names) {
    const std::uint8_t code = token_ptr[0];
    switch (code) {
        case CODE_NAME: return name_at(names, read_u16(token_ptr + 1));
        case CODE_CALL_NAME:
            set_write_string(o, name_at(names, read_u16(token_ptr + 1)));
            append_write_string(o, '(');
            return {o.write_string.data(), o.write_string_length};
        case CODE_BYTE: return unsigned_text(o, token_ptr[2], token_ptr[1]);
        case CODE_WORD: return unsigned_text(o, read_u16(token_ptr + 2), token_ptr[1]);
        case CODE_DOUBLE: return double_text(o, double_at(token_ptr + 3), token_ptr[1], token_ptr[2]);
        case CODE_STRING: return string_constant_text(o, token_ptr);
        default: return fixed_text(code);
    }
}

std::size_t format_operand(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr,
                           std::span<const name> names) {
    char* const text = to.data();
    switch (token_ptr[0]) {
        case CODE_CALL_NAME: {
            const std::string_view called = name_at(names, read_u16(token_ptr + 1));
            std::memcpy(text, called.data(), called.size());
            text[called.size()] = '(';
            return called.size() + 1;
        }
        case CODE_BYTE: return unsigned_digits(text, token_ptr[2], token_ptr[1]);
        case CODE_WORD: return unsigned_digits(text, read_u16(token_ptr + 2), token_ptr[1]);
        case CODE_DOUBLE: return double_digits(text, double_at(token_ptr + 3), token_ptr[1], token_ptr[2]);
        case CODE_STRING: return quoted_characters(text, constant_characters(token_ptr));
        default: return 0;
    }
}

// The formatting and the writing are made part of this routine, which is
// called for every item with a text outside an expression.
[[gnu::flatten]] void write_token(line_output& o, const std::uint8_t* token_ptr, std::span<const name> names) {
    if (!has_token_text(token_ptr[0])) return;  // a code with no text of its own
    o.current_write = write_class::operand;
    write_space(o);
    const std::string_view text = token_text(o, token_ptr, names);
    // A name and an unquoted character constant are written from where they
    // are stored, in the name records and in the block; every other text
    // lies in a padded slot or in a scratch buffer of the line output, and
    // is moved in one piece.
    const std::uint8_t code = token_ptr[0];
    if (code == CODE_NAME || (code == CODE_STRING && text.data() != o.write_string.data())) {
        writef_text(o, text);
    } else {
        writef_padded(o, text);
    }
}

}  // namespace keldrave
