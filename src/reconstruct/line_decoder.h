// The line decoder: walks the line records of one code block and writes a
// source line for each, gathering expressions for the expression rebuilder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "reader/name.h"

namespace keldrave {

// Decodes every line record of a loaded block. Reads nothing outside `code`.
void decode_block(std::FILE* out, std::span<const std::uint8_t> code, std::span<const name> names);

}  // namespace keldrave
