// The console texts of the failures and warnings, kept in one table.
#pragma once

#include <string_view>

#include "keldrave/keldrave.h"

namespace keldrave {

// What the console shows for a failure, as it is printed: most begin with
// nine blanks and "...". Empty for the failures that print nothing.
std::string_view failure_text(failure why);

// What the console shows for a warning, as it is printed.
std::string_view warning_text(warning what);

}  // namespace keldrave
