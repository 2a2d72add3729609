// The date text of the output's header comment.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace keldrave {

// "Sat Feb 03 14:05:09 1990\n": the instant `when` names, in UTC, or the
// current local time when there is none.
std::string date_text(std::optional<std::time_t> when);

// The seconds that SOURCE_DATE_EPOCH holds, when it holds a whole number
// and nothing else.
std::optional<std::time_t> source_date_epoch();

}  // namespace keldrave
