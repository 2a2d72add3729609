// The string stack: texts waiting to be written in front of the values of an
// expression. Every value has a stack of its own, and all of them share one
// pool of entries; the text pushed last onto a value's stack belongs to the
// outermost construct and is popped first. Entries refer to texts that live
// in the tables or the names buffer; nothing is copied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "reconstruct/code_stream.h"

namespace keldrave {

// A text is pushed for each operand that an element consumes, and for the
// one operand that a unary operator or a one-argument call takes without
// consuming it: never two per element of an expression.
inline constexpr std::size_t STACK_ENTRIES = 2 * TOKEN_ELEMENTS;
inline constexpr std::int16_t STACK_EMPTY = -1;

struct stacked_text {
    std::string_view text;
    std::int16_t below;  // the entry under this one on the same value's stack
};

extern std::array<stacked_text, STACK_ENTRIES> stack;
extern std::size_t sp;                                  // entries of the pool in use
extern std::array<std::int16_t, TOKEN_ELEMENTS> stack_top;  // per value: its top entry

// Empties the pool; each value's own stack is emptied as the value is met.
inline void reset_stack() { sp = 0; }
inline void clear_stack(std::size_t value) { stack_top[value] = STACK_EMPTY; }

// Stacks a text for a value. A text past the pool's end is dropped rather
// than written outside it.
inline void push(std::size_t value, std::string_view string) {
    if (sp == STACK_ENTRIES) return;
    stack[sp] = stacked_text{string, stack_top[value]};
    stack_top[value] = static_cast<std::int16_t>(sp++);
}

// The text pushed last for a value and not yet popped, or nothing.
inline std::optional<std::string_view> pop(std::size_t value) {
    const std::int16_t entry = stack_top[value];
    if (entry == STACK_EMPTY) return std::nullopt;
    const stacked_text& e = stack[static_cast<std::size_t>(entry)];
    stack_top[value] = e.below;
    return e.text;
}

}  // namespace keldrave
