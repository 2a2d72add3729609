// The string stack: texts waiting to be written in front of an operand,
// innermost construct first. Entries refer to texts that live in the tables
// or the names buffer; nothing is copied.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace keldrave {

inline constexpr std::size_t STACK_ENTRIES = 300;

extern std::array<std::string_view, STACK_ENTRIES> stack;
extern std::size_t sp;   // index of the entry pushed last; STACK_ENTRIES when empty
inline constexpr std::size_t top = STACK_ENTRIES - 1;  // the stack fills from here down

// Empties the stack.
inline void reset_stack() { sp = top + 1; }

// Stacks a text. A text past the 300th waiting one is dropped: that needs
// name calls without their marks, and losing such a text beats writing
// outside the stack.
inline void push(std::string_view string) {
    if (sp == 0) return;
    stack[--sp] = string;
}

// The text pushed last and not yet popped, or nothing when the stack is empty.
inline std::optional<std::string_view> pop() {
    if (sp > top) return std::nullopt;
    return stack[sp++];
}

}  // namespace keldrave
