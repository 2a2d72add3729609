#include "run/date_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace keldrave {

namespace {

constexpr std::array<const char*, 7> WEEKDAYS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The broken-down time of `t`, in UTC or in local time, through the
// thread-safe call each system has: POSIX fills a caller's struct with
// gmtime_r/localtime_r, Windows' run-time library with gmtime_s/localtime_s
// (arguments the other way round, an error number returned).
bool system_time(std::time_t t, bool utc, std::tm& into) {
#ifdef _WIN32
    return (utc ? gmtime_s(&into, &t) : localtime_s(&into, &t)) == 0;
#else
    return (utc ? gmtime_r(&t, &into) : localtime_r(&t, &into)) != nullptr;
#endif
}

// The broken-down time of `t` in UTC, worked out by the standard library's
// calendar so that every system gives the same date: Windows' run-time
// library refuses instants before 1970 and after 3000. Years beyond the
// calendar's own range (32767 either side of year 0) are left to the system.
bool utc_time(std::time_t t, std::tm& into) {
    using namespace std::chrono;
    constexpr sys_days FIRST{year::min() / January / 1};
    constexpr sys_days LAST{year::max() / December / 31};
    const sys_seconds instant{seconds{t}};
    const sys_days day = floor<days>(instant);
    if (day < FIRST || day > LAST) return system_time(t, true, into);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{instant - day};
    into = std::tm{};
    into.tm_year = static_cast<int>(date.year()) - 1900;
    into.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    into.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
    into.tm_hour = static_cast<int>(time.hours().count());
    into.tm_min = static_cast<int>(time.minutes().count());
    into.tm_sec = static_cast<int>(time.seconds().count());
    into.tm_wday = static_cast<int>(weekday{day}.c_encoding());
    return true;
}

}  // namespace

std::optional<std::time_t> source_date_epoch() {
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (value == nullptr || *value == '\0') return std::nullopt;
    const std::string_view text(value);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return static_cast<std::time_t>(seconds);
}

std::string date_text(std::optional<std::time_t> fixed) {
    std::tm when{};
    const bool known = fixed ? utc_time(*fixed, when) : system_time(std::time(nullptr), false, when);
    if (!known) when = std::tm{};
    const auto weekday = static_cast<std::size_t>(when.tm_wday >= 0 && when.tm_wday < 7 ? when.tm_wday : 0);
    const auto month = static_cast<std::size_t>(when.tm_mon >= 0 && when.tm_mon < 12 ? when.tm_mon : 0);
    std::array<char, 64> text{};
    const int length =
        std::snprintf(text.data(), text.size(), "%s %s %02d %02d:%02d:%02d %4d\n", WEEKDAYS[weekday], MONTHS[month],
                      when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, when.tm_year + 1900);
    return std::string(text.data(), std::min(static_cast<std::size_t>(length > 0 ? length : 0), text.size() - 1));
}

}  // namespace keldrave
