// The fixed-point formatter works from the double's bits; the C++ library's
// correctly rounded fixed format is the reference it must agree with.
#include "reconstruct/fixed_point.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

namespace keldrave {
namespace {

std::string formatted(double value, int decimals) {
    std::array<char, 640> text{};
    return std::string(text.data(), format_fixed(value, decimals, text));
}

std::string reference(double value, int decimals) {
    std::array<char, 640> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return std::string(text.data(), result.ptr);
}

TEST(FixedPoint, RoundsAsThePrintfFormat) {
    struct row {
        double value;
        int decimals;
        const char* text;
    };
    const row rows[] = {
        {8193.92, 2, "8193.92"}, {0.125, 2, "0.12"},  {0.375, 2, "0.38"},  {2.5, 0, "2"},
        {3.5, 0, "4"},           {-0.001, 2, "-0.00"}, {-0.0, 1, "-0.0"},  {1e-300, 3, "0.000"},
        {0.5, 0, "0"},           {1.5, 0, "2"},        {1e19, 0, "10000000000000000000"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(formatted(r.value, r.decimals), r.text) << r.value << " with " << r.decimals;
    }
    // Past 64 bits of digits, and with more decimals than 10^19 allows.
    EXPECT_EQ(formatted(1e300, 0), reference(1e300, 0));
    EXPECT_EQ(formatted(-123.456, 255), reference(-123.456, 255));
}

// Random bit patterns reach every exponent, subnormals and exact ties among
// them; scaled values of ordinary size are what compiled programs hold.
TEST(FixedPoint, AgreesWithTheLibraryOnRandomValues) {
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<int> decimals(0, 25);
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
        ASSERT_EQ(formatted(value, d), reference(value, d)) << std::hexfloat << value << " with " << d;
    }
}

}  // namespace
}  // namespace keldrave
