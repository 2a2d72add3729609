#include "reconstruct/string_stack.h"

namespace keldrave {

std::array<std::string_view, STACK_ENTRIES> stack{};
std::size_t sp = STACK_ENTRIES;

void reset_stack() { sp = top + 1; }

void push(std::string_view string) {
    if (sp == 0) return;
    stack[--sp] = string;
}

std::optional<std::string_view> pop() {
    if (sp > top) return std::nullopt;
    return stack[sp++];
}

}  // namespace keldrave
