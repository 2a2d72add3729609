#include "reconstruct/fixed_point.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>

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

}  // namespace

std::size_t format_fixed(double value, int decimals, std::span<char> text) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint64_t digits = 0;
    if (decimals >= 0 && decimals < static_cast<int>(POWERS_OF_TEN.size()) && text.size() >= 48 &&
        scaled_digits(bits, decimals, digits)) {
        // At most 20 digits, a point, the zero in front of it and the sign.
        std::array<char, 24> reversed;
        std::size_t count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        } while (digits != 0);
        const auto places = static_cast<std::size_t>(decimals);
        while (count < places + 1) reversed[count++] = '0';
        std::size_t length = 0;
        if ((bits >> 63) != 0) text[length++] = '-';
        while (count > places) text[length++] = reversed[--count];
        if (places > 0) {
            text[length++] = '.';
            while (count > 0) text[length++] = reversed[--count];
        }
        return length;
    }
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0;
}

}  // namespace keldrave
