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

// Decimal digits of value, zero-padded on the left to display_length,
// formatted into write_string: at most 255 characters.
std::string_view unsigned_text(line_output& o, unsigned value, std::uint8_t display_length) {
    constexpr std::string_view PAIRS =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::array<char, 8> digits;  // a 16-bit value has at most five, filled from the end
    std::size_t first = digits.size();
    while (value >= 100) {
        const unsigned pair = (value % 100) * 2;
        value /= 100;
        digits[--first] = PAIRS[pair + 1];
        digits[--first] = PAIRS[pair];
    }
    if (value >= 10) {
        digits[--first] = PAIRS[value * 2 + 1];
        digits[--first] = PAIRS[value * 2];
    } else {
        digits[--first] = static_cast<char>('0' + value);
    }
    const std::size_t count = digits.size() - first;
    std::size_t length = 0;
    for (std::size_t width = count; width < display_length; ++width) o.write_string[length++] = '0';
    for (std::size_t i = first; i < digits.size(); ++i) o.write_string[length++] = digits[i];
    o.write_string[length] = '\0';
    o.write_string_length = length;
    return {o.write_string.data(), length};
}

// A double in fixed point, formatted into number_text.
std::string_view double_text(line_output& o, double double_nbr, std::uint8_t display_length, std::uint8_t display_dec) {
    std::array<char, NUMBER_TEXT_SIZE>& number_text = o.number_text;
    if (!std::isfinite(double_nbr)) {
        // Infinities and NaNs are padded with blanks, as the C library does.
        const int length = std::snprintf(number_text.data(), number_text.size(), "%0*.*f",
                                         static_cast<int>(display_length), static_cast<int>(display_dec), double_nbr);
        if (length <= 0) return {};
        return {number_text.data(), std::min<std::size_t>(static_cast<std::size_t>(length), number_text.size() - 1)};
    }
    char* first = number_text.data();
    auto length = format_fixed(double_nbr, display_dec, number_text);
    if (length == 0) return {};
    if (length < display_length) {
        const bool negative = *first == '-';
        char* digits = first + (negative ? 1 : 0);
        const std::size_t zeros = display_length - length;
        std::memmove(digits + zeros, digits, length - static_cast<std::size_t>(digits - first));
        std::memset(digits, '0', zeros);
        length = display_length;
    }
    return {first, length};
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

std::string_view string_constant_text(line_output& o, const std::uint8_t* token_ptr) {
    const std::size_t string_length = token_ptr[1];
    const auto* characters = reinterpret_cast<const char*>(token_ptr + 2);
    // The constant is a C text: it ends at its first zero byte.
    const auto* zero = static_cast<const char*>(std::memchr(characters, 0, string_length));
    const std::string_view text(characters, zero != nullptr ? static_cast<std::size_t>(zero - characters) : string_length);
    const bool quoted = o.token_flag || (o.command_opcode == OPCODE_FIND && !text.empty() && text.front() == ' ');
    if (!quoted) return text;
    // At most 255 characters and the two quotes: write_string holds them.
    const auto [open, close] = quotes_for(text);
    o.write_string[0] = open;
    std::memcpy(o.write_string.data() + 1, text.data(), text.size());
    o.write_string[text.size() + 1] = close;
    o.write_string[text.size() + 2] = '\0';
    o.write_string_length = text.size() + 2;
    return {o.write_string.data(), o.write_string_length};
}

double double_at(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];  // little-endian IEEE 754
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

void write_token(line_output& o, const std::uint8_t* token_ptr, std::span<const name> names) {
    if (!has_token_text(token_ptr[0])) return;  // a code with no text of its own
    o.current_write = write_class::operand;
    write_space(o);
    writef_text(o, token_text(o, token_ptr, names));
}

}  // namespace keldrave
