// The date of the header comment for a fixed instant: the same text on every
// system, from the first year of the calendar to far behind 3000 and before
// 1970, leap days included.
#include "run/date_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace keldrave {
namespace {

struct fixed_date {
    std::time_t seconds;
    const char* text;
};

constexpr fixed_date FIXED_DATES[] = {
    {0, "Thu Jan 01 00:00:00 1970\n"},
    {634053909, "Sat Feb 03 14:05:09 1990\n"},
    {951782400, "Tue Feb 29 00:00:00 2000\n"},
    {4107542400, "Mon Mar 01 00:00:00 2100\n"},
    {33000000000, "Sun Sep 24 10:40:00 3015\n"},
    {-1, "Wed Dec 31 23:59:59 1969\n"},
    {-62135596800, "Mon Jan 01 00:00:00    1\n"},
    {-62135596801, "Sun Dec 31 23:59:59    0\n"},
    {-1000000000000, "Tue Apr 05 22:13:20 -29719\n"},
};

TEST(DateText, AFixedInstantIsItsDateInUtc) {
    for (const fixed_date& row : FIXED_DATES) {
        EXPECT_EQ(date_text(row.seconds), row.text) << row.seconds;
    }
}

}  // namespace
}  // namespace keldrave
