#include "reconstruct/fixed_point.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "portable/fallbacks.h"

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

// As scaled_digits, for any exponent and power of ten: mantissa < 2^53 and
// 10^decimals < 2^64, so the product stays below 2^117. Out of line, as the
// rare case, so that the common one needs few registers.
[[gnu::noinline]] bool scaled_digits_wide(std::uint64_t mantissa, int exponent, std::uint64_t power,
                                          std::uint64_t& digits) {
    const wide scaled = wide{mantissa} * power;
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
    const std::uint64_t power = POWERS_OF_TEN[static_cast<std::size_t>(decimals)];
    // The constants of programs are mostly small numbers with few decimals:
    // value and scaled value below 2^64, where the same rounding is done on
    // 64-bit words.
    std::uint64_t scaled = 0;
    if (exponent >= 0 || exponent <= -64 || __builtin_mul_overflow(mantissa, power, &scaled)) {
        return scaled_digits_wide(mantissa, exponent, power, digits);
    }
    const int shift = -exponent;
    std::uint64_t whole = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    digits = whole;
    return true;
}

// Room in front of the digits' end in a digit row: more than the 20 digits
// of a 64-bit number.
constexpr std::size_t DIGITS_END = 24;

constexpr std::uint64_t EIGHT_DIGITS = 100'000'000;
constexpr std::uint64_t SIXTEEN_DIGITS = EIGHT_DIGITS * EIGHT_DIGITS;

// The eight decimal digits of `value` (below 10^8), leading zeros included,
// as byte values 0 to 9, the first digit in the lowest byte. The value is
// split into two halves of four digits, each half into two pairs and each
// pair into two digits, each step in all lanes of the word at once: for a
// lane below 10^4, (x * 10486) >> 20 is x / 100, and for one below 100,
// (x * 103) >> 10 is x / 10. What a shift carries into the lane below lies
// above the bits the mask keeps.
[[gnu::always_inline]] constexpr std::uint64_t digit_bytes(std::uint64_t value) {
    std::uint64_t x = (value / 10'000) | ((value % 10'000) << 32);
    const std::uint64_t hundreds = ((x * 10'486) >> 20) & 0x0000'007F'0000'007F;
    x = hundreds | ((x - hundreds * 100) << 16);
    const std::uint64_t tens = ((x * 103) >> 10) & 0x000F'000F'000F'000F;
    return tens | ((x - tens * 10) << 8);
}

// Digits of digit_bytes without its leading zeros; 0 for the value 0.
constexpr std::size_t significant_digits(std::uint64_t bytes) {
    return 8 - static_cast<std::size_t>(std::countr_zero(bytes)) / 8;
}

// Stores the eight digits of digit_bytes as characters at `to`.
inline void store_digits(char* to, std::uint64_t bytes) {
    const std::uint64_t characters = bytes | 0x3030'3030'3030'3030;  // '0' in every byte
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, &characters, sizeof characters);
    } else {
        for (std::size_t i = 0; i < 8; ++i) to[i] = static_cast<char>(characters >> (8 * i));
    }
}

// Writes the decimal digits of `digits` into `row` so that they end at
// DIGITS_END, with zeros in front of them up to the row's start, and returns
// where they start when zero-padded on the left to at least `at_least`
// digits (at most DIGITS_END). The digits are made eight at a time.
char* digit_row(std::array<char, 2 * DIGITS_END>& row, std::uint64_t digits, std::size_t at_least) {
    static_assert(DIGITS_END == 24, "three chunks of eight digits end at DIGITS_END");
    char* const zone = row.data();
    store_digits(zone, 0);
    store_digits(zone + 8, 0);
    std::size_t count = 0;
    if (digits < EIGHT_DIGITS) {
        const std::uint64_t low = digit_bytes(digits);
        store_digits(zone + 16, low);
        count = significant_digits(low);
    } else if (digits < SIXTEEN_DIGITS) {
        const std::uint64_t middle = digit_bytes(digits / EIGHT_DIGITS);
        store_digits(zone + 8, middle);
        store_digits(zone + 16, digit_bytes(digits % EIGHT_DIGITS));
        count = 8 + significant_digits(middle);
    } else {
        const std::uint64_t high = digit_bytes(digits / SIXTEEN_DIGITS);
        const std::uint64_t rest = digits % SIXTEEN_DIGITS;
        store_digits(zone, high);
        store_digits(zone + 8, digit_bytes(rest / EIGHT_DIGITS));
        store_digits(zone + 16, digit_bytes(rest % EIGHT_DIGITS));
        count = 16 + significant_digits(high);
    }
    return row.data() + DIGITS_END - std::max(count, at_least);
}

// The text of the scaled `digits` with `places` decimals behind the point,
// a minus sign in front when `sign` is 1, and its digits zero-padded on the
// left to at least `at_least` (at most DIGITS_END, and more than `places`),
// written at `text`, which has room for 50 characters.
//
// The digits are taken from the row. Each part is moved as DIGITS_END bytes
// of the row, which lie within it; sign, integer part, point and the moved
// bytes fit in the 50 of text. Only the row's second half, which the moves
// read past the digits, is filled: with two stores, not the loop of a
// whole-row fill.
std::size_t fixed_from_row(char* text, std::uint64_t digits, std::size_t sign, std::size_t places,
                           std::size_t at_least) {
    std::array<char, 2 * DIGITS_END> row;
    std::memset(row.data() + DIGITS_END, '0', DIGITS_END);
    const char* first = digit_row(row, digits, at_least);
    const auto whole_digits = static_cast<std::size_t>(row.data() + DIGITS_END - first) - places;
    std::size_t length = 0;
    if (sign != 0) text[length++] = '-';
    std::memcpy(text + length, first, DIGITS_END);
    length += whole_digits;
    if (places > 0) {
        text[length++] = '.';
        std::memcpy(text + length, first + whole_digits, DIGITS_END);
        length += places;
    }
    return length;
}

// As fixed_from_row, for digits below 10^8 and `at_least` at most 8, on a
// little-endian machine: the digits are made in one word, and the integer
// part and the decimals are each moved from it in one piece, as eight bytes
// that end within the first 18 of `text`.
std::size_t fixed_from_word(char* text, std::uint64_t digits, std::size_t sign, std::size_t places,
                            std::size_t at_least) {
    const std::uint64_t bytes = digit_bytes(digits);
    const std::size_t count = std::max(significant_digits(bytes), at_least);
    const std::uint64_t characters = bytes | 0x3030'3030'3030'3030;  // '0' in every byte
    text[0] = '-';                                                   // covered by the digits when there is no sign
    const std::uint64_t whole = characters >> (8 * (8 - count));
    std::memcpy(text + sign, &whole, sizeof whole);
    if (places == 0) return sign + count;
    const std::size_t point = sign + count - places;
    text[point] = '.';
    const std::uint64_t decimals = characters >> (8 * (8 - places));
    std::memcpy(text + point + 1, &decimals, sizeof decimals);
    return sign + count + 1;
}

// Moves the digits of a formatted text of `length` characters, which fits
// in `text` when it is `width` long, to make it that long with zeros between
// them and any sign.
std::size_t pad_with_zeros(std::span<char> text, std::size_t length, std::size_t width) {
    if (length == 0 || length >= width) return length;
    const std::size_t sign = text[0] == '-' ? 1 : 0;
    const std::size_t zeros = width - length;
    std::memmove(text.data() + sign + zeros, text.data() + sign, length - sign);
    std::memset(text.data() + sign, '0', zeros);
    return width;
}

}  // namespace

// Kept out of line: made part of the decoder's per-item routine, it takes
// registers from that routine's loop, which costs more than the call.
[[gnu::noinline]] std::size_t format_fixed(double value, std::size_t width, int decimals, std::span<char> text) {
    if (width > text.size()) return 0;
    const auto bits = portable::bit_cast<std::uint64_t>(value);
    std::uint64_t digits = 0;
    if (decimals >= 0 && decimals < static_cast<int>(POWERS_OF_TEN.size()) && text.size() >= 2 * DIGITS_END + 2 &&
        scaled_digits(bits, decimals, digits)) {
        // The digits, the zero in front of the point and any zeros the width
        // asks for, up to DIGITS_END of them; zeros past those are filled in
        // behind.
        const auto places = static_cast<std::size_t>(decimals);
        const std::size_t sign = bits >> 63;
        const std::size_t point = places > 0 ? 1 : 0;
        const std::size_t wanted = width > sign + point ? width - sign - point : 0;
        const std::size_t at_least = std::clamp(wanted, places + 1, DIGITS_END);
        if (std::endian::native == std::endian::little && digits < EIGHT_DIGITS && at_least <= 8) {
            return fixed_from_word(text.data(), digits, sign, places, at_least);
        }
        return pad_with_zeros(text, fixed_from_row(text.data(), digits, sign, places, at_least), width);
    }
    const char* end = portable::fixed_chars(text, value, decimals);
    return end != nullptr ? pad_with_zeros(text, static_cast<std::size_t>(end - text.data()), width) : 0;
}

}  // namespace keldrave
