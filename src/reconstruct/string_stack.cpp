#include "reconstruct/string_stack.h"

namespace keldrave {

std::array<std::string_view, STACK_ENTRIES> stack{};
std::size_t sp = STACK_ENTRIES;

}  // namespace keldrave
