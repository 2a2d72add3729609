// The fixed-point text of a double, as "%0*.*f" gives it: never an exponent,
// rounded to the nearest of the requested decimals, ties to even, and the
// sign kept on values that round to zero; zeros after the sign fill a width.
#pragma once

#include <cstddef>
#include <span>

namespace keldrave {

// Writes the text of a finite `value` with `decimals` decimals, zero-padded
// after any sign to at least `width` characters ("%0*.*f"), into `text` and
// returns its length, or 0 when it does not fit. 640 characters hold every
// double with up to 255 decimals, and any width up to 640.
std::size_t format_fixed(double value, std::size_t width, int decimals, std::span<char> text);

}  // namespace keldrave
