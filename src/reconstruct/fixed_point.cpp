#include "reconstruct/fixed_point.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace keldrave {

namespace {

constexpr std::array<std::uint64_t, 20> POWERS_OF_TEN = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (auto& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

__extension__ typedef unsigned __int128 wide;  // holds 53-bit mantissas times 10^19

// The value times 10^decimals, rounded to a whole number, ties to even: the
// digits of the fixed-point text without its point. Computed exactly from
// the double's bits; false when the result or the work would not fit.
bool scaled_digits(std::uint64_t bits, int decimals, std::uint64_t& digits) {
    const auto exponent_field = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;  // subnormals: mantissa times 2^-1074
    if (exponent_field != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = exponent_field - 1075;
    }
    // mantissa < 2^53 and 10^decimals < 2^64: the product stays below 2^117.
    const wide scaled = wide{mantissa} * POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    wide whole = 0;
    if (exponent >= 0) {
        if (exponent > 10) return false;
        whole = scaled << exponent;
    } else if (const int shift = -exponent; shift < 118) {
        whole = scaled >> shift;
        const wide rest = scaled - (whole << shift);
        const wide half = wide{1} << (shift - 1);
        if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    }
    // A shift of 118 or more leaves less than half a unit: the value rounds to 0.
    if ((whole >> 64) != 0) return false;
    digits = static_cast<std::uint64_t>(whole);
    return true;
}

constexpr std::string_view DIGIT_PAIRS =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Room in front of the digits' end in a digit row: more than the 20 digits
// of a 64-bit number.
constexpr std::size_t DIGITS_END = 24;

// Writes the decimal digits of `digits` into `row` so that they end at
// DIGITS_END, zero-padded on the left to at least `at_least` digits (at most
// DIGITS_END), and returns where they start. The digits are put in place
// from the last one back, two at a time.
char* digit_row(std::array<char, 2 * DIGITS_END>& row, std::uint64_t digits, std::size_t at_least) {
    char* first = row.data() + DIGITS_END;
    while (digits >= 100) {
        first -= 2;
        std::memcpy(first, DIGIT_PAIRS.data() + (digits % 100) * 2, 2);
        digits /= 100;
    }
    if (digits >= 10) {
        first -= 2;
        std::memcpy(first, DIGIT_PAIRS.data() + digits * 2, 2);
    } else {
        *--first = static_cast<char>('0' + digits);
    }
    char* const least = row.data() + DIGITS_END - at_least;
    while (first > least) *--first = '0';
    return first;
}

}  // namespace

std::size_t format_fixed(double value, int decimals, std::span<char> text) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint64_t digits = 0;
    if (decimals >= 0 && decimals < static_cast<int>(POWERS_OF_TEN.size()) && text.size() >= 48 &&
        scaled_digits(bits, decimals, digits)) {
        // At most 20 digits, the zero in front of the point among them. Each
        // part is moved as DIGITS_END bytes of the row, which lie within it;
        // sign, integer part, point and the moved bytes fit in the 48 of text.
        // Only the row's second half, which the moves read past the digits, is
        // filled: with two stores, not the loop of a whole-row fill.
        std::array<char, 2 * DIGITS_END> row;
        std::memset(row.data() + DIGITS_END, '0', DIGITS_END);
        const auto places = static_cast<std::size_t>(decimals);
        const char* first = digit_row(row, digits, places + 1);
        const auto whole_digits = static_cast<std::size_t>(row.data() + DIGITS_END - first) - places;
        std::size_t length = 0;
        if ((bits >> 63) != 0) text[length++] = '-';
        std::memcpy(text.data() + length, first, DIGITS_END);
        length += whole_digits;
        if (places > 0) {
            text[length++] = '.';
            std::memcpy(text.data() + length, first + whole_digits, DIGITS_END);
            length += places;
        }
        return length;
    }
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0;
}

}  // namespace keldrave
