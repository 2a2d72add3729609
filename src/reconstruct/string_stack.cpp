/*
 * Defines zero-initialised, program-wide storage for stacked texts.
 */
#include "reconstruct/string_stack.h"

namespace keldrave {

std::array<stacked_text, STACK_ENTRIES> stack{};
std::size_t sp = 0;
// Starts as zeros, which differ from STACK_EMPTY (-1).
std::array<std::int16_t, TOKEN_ELEMENTS> stack_top{};

}  // namespace keldrave
