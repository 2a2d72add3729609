// The expression rebuilder: a gathered postfix expression written as infix
// FoxBASE text, with its parentheses, operators, calls and commas.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "reader/name.h"
#include "reconstruct/code_stream.h"

namespace keldrave {

// Starts gathering an expression: no elements, nothing paired or placed.
void begin_expression();

// Adds an element to the expression being gathered (one past the 299th is
// dropped) and settles it: a call is paired with the mark in front of its
// argument list, and the texts that the element puts in front of its
// operands are placed.
void add_element(std::uint8_t type, std::int16_t data, const std::uint8_t* position, std::span<const name> names);

// Writes the gathered expression as infix FoxBASE text.
void write_expression(std::FILE* out, std::span<const name> names);

}  // namespace keldrave
