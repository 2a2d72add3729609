// The listing of a compiled file that may be damaged: its container, every
// line record's bytes beside the line it decodes to, and the damage where
// it is met. The function itself is keldrave::list() in the public header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrave {

// The hex digits of every offset in the listing of a file of `size` bytes:
// as many as the size needs, and at least six.
int offset_digits(std::uint64_t size);

}  // namespace keldrave
