// The fixed-point formatter works from the double's bits; the C library's
// correctly rounded "%0*.*f" is the reference it must agree with.
#include "reconstruct/fixed_point.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace keldrave {
namespace {

std::string formatted(double value, int width, int decimals) {
    std::array<char, 640> text{};
    return std::string(text.data(), format_fixed(value, static_cast<std::size_t>(width), decimals, text));
}

std::string reference(double value, int width, int decimals) {
    std::array<char, 640> text{};
    const int length = std::snprintf(text.data(), text.size(), "%0*.*f", width, decimals, value);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

TEST(FixedPoint, RoundsAsThePrintfFormat) {
    struct row {
        double value;
        int decimals;
        const char* text;
    };
    const row rows[] = {
        {8193.92, 2, "8193.92"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.001, 2, "-0.00"},
        {-0.0, 1, "-0.0"},
        {1e-300, 3, "0.000"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {1e19, 0, "10000000000000000000"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(formatted(r.value, 0, r.decimals), r.text) << r.value << " with " << r.decimals;
    }
    // Past 64 bits of digits, and with more decimals than 10^19 allows.
    EXPECT_EQ(formatted(1e300, 0, 0), reference(1e300, 0, 0));
    EXPECT_EQ(formatted(-123.456, 0, 255), reference(-123.456, 0, 255));
}

// Zeros go between the sign and the digits; a text as long as the width or
// longer is left as it is. Widths up to 24 digits are taken from the digit
// row, wider ones are filled behind it, and so is the text of a value too
// large for 64 bits of digits.
TEST(FixedPoint, FillsAWidthWithZerosAfterTheSign) {
    struct row {
        double value;
        int width;
        int decimals;
        const char* text;
    };
    const row rows[] = {
        {3.14159, 6, 2, "003.14"},
        {-1.5, 6, 1, "-001.5"},
        {-0.0, 5, 1, "-00.0"},
        {7.0, 1, 0, "7"},
        {12345.678, 4, 1, "12345.7"},
        {0.5, 3, 1, "0.5"},
        {42.0, 24, 0, "000000000000000000000042"},
        {-42.0, 26, 1, "-00000000000000000000042.0"},
        {1.25, 27, 2, "000000000000000000000001.25"},
        {-9.0, 40, 0, "-000000000000000000000000000000000000009"},
        {1e19, 22, 1, "10000000000000000000.0"},
        {1e20, 24, 0, "000100000000000000000000"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(formatted(r.value, r.width, r.decimals), r.text) << r.value << " in " << r.width;
    }
    EXPECT_EQ(formatted(-1e300, 400, 2), reference(-1e300, 400, 2));
    std::array<char, 64> small{};
    EXPECT_EQ(format_fixed(1.0, 65, 0, small), 0u) << "a width past the text's room";
}

// Random bit patterns reach every exponent, subnormals and exact ties among
// them; scaled values of ordinary size are what compiled programs hold.
TEST(FixedPoint, AgreesWithTheLibraryOnRandomValues) {
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<int> decimals(0, 25);
    std::uniform_int_distribution<int> width(0, 30);
    std::uniform_int_distribution<int> digits(0, 12);
    for (int i = 0; i < 300000; ++i) {
        double value = std::bit_cast<double>(random());
        if (i % 2 == 0) {
            // A number as a program writes it: a few digits and a few decimals,
            // halfway cases included.
            const auto whole = static_cast<double>(random() % 1000000000);
            value = whole / static_cast<double>(std::uint64_t{1} << digits(random)) * ((i % 4 == 0) ? -1 : 1);
        }
        if (value != value || value - value != 0) continue;  // not finite
        const int d = decimals(random);
        const int w = i % 3 == 0 ? width(random) : 0;
        ASSERT_EQ(formatted(value, w, d), reference(value, w, d))
            << std::hexfloat << value << " with " << d << " in " << w;
    }
}

}  // namespace
}  // namespace keldrave
