// The fixed-point text of a double, as "%.*f" gives it: never an exponent,
// rounded to the nearest of the requested decimals, ties to even, and the
// sign kept on values that round to zero.
#pragma once

#include <cstddef>
#include <span>

namespace keldrave {

// Writes the text of a finite `value` with `decimals` decimals into `text`
// and returns its length, or 0 when it does not fit. 640 characters hold
// every double with up to 255 decimals.
std::size_t format_fixed(double value, int decimals, std::span<char> text);

}  // namespace keldrave
