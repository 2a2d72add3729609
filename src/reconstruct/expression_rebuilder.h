// The expression rebuilder: a gathered postfix expression written as infix
// FoxBASE text, with its parentheses, operators, calls and commas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "reader/name.h"
#include "reconstruct/code_stream.h"

namespace keldrave {

// Starts gathering an expression: no elements, nothing paired or placed.
void begin_expression();

// Returned by gather_elements when an item would run past the block.
inline constexpr std::size_t ITEM_PAST_BLOCK = static_cast<std::size_t>(-1);

// Adds the items of a record from `position` on to the expression being
// gathered, each as its element or as nothing, and settles every element as
// it arrives: a call is paired with the mark in front of its argument list,
// and the texts that the element puts in front of its operands are placed.
// Stops at an expression's begin or end code, whose position it returns, or
// at `end`; returns ITEM_PAST_BLOCK, having added nothing of it, when an
// item would run past the `available` bytes of the block. An expression
// keeps its first TOKEN_ELEMENTS - 1 elements; later ones are dropped.
std::size_t gather_elements(const std::uint8_t* bytes, std::size_t position, std::size_t end, std::size_t available,
                            std::span<const name> names);

// Writes the gathered expression as infix FoxBASE text. Its texts were
// formatted and placed as the elements arrived.
void write_expression(std::FILE* out);

}  // namespace keldrave
