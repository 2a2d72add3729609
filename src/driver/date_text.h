// The date text of the output's header comment.
#pragma once

#include <string>

namespace keldrave {

// "Sat Feb 03 14:05:09 1990\n": the current local time, or the instant that
// SOURCE_DATE_EPOCH names (in UTC) when it holds a whole number of seconds.
std::string date_text();

}  // namespace keldrave
