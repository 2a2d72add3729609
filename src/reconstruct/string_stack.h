// The string stack: texts waiting to be written in front of the values of an
// expression. Every value has a stack of its own, and all of them share one
// pool of entries; the text pushed last onto a value's stack belongs to the
// outermost construct and is popped first. Entries refer to texts kept in
// the tables or in the expression's own store of value texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

struct string_stack {
    std::array<stacked_text, STACK_ENTRIES> entries;
    std::size_t sp = 0;                           // entries of the pool in use
    std::array<std::int16_t, TOKEN_ELEMENTS> top;  // per value: its top entry
};

// Empties the pool; each value's own stack is emptied as the value is met.
inline void reset_stack(string_stack& s) { s.sp = 0; }
inline void clear_stack(string_stack& s, std::size_t value) { s.top[value] = STACK_EMPTY; }

// Stacks a text for a value. A text past the pool's end is dropped rather
// than written outside it.
inline void push(string_stack& s, std::size_t value, std::string_view string) {
    if (s.sp == STACK_ENTRIES) return;
    s.entries[s.sp] = stacked_text{string, s.top[value]};
    s.top[value] = static_cast<std::int16_t>(s.sp++);
}

// The text pushed last for a value and not yet popped, or null. The text
// stays in its entry until the pool is emptied.
inline const std::string_view* pop(string_stack& s, std::size_t value) {
    const std::int16_t entry = s.top[value];
    if (entry == STACK_EMPTY) return nullptr;
    const stacked_text& e = s.entries[static_cast<std::size_t>(entry)];
    s.top[value] = e.below;
    return &e.text;
}

}  // namespace keldrave
