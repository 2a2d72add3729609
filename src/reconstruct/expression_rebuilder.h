// The expression rebuilder: a gathered postfix expression written as infix
// FoxBASE text, with its parentheses, operators, calls and commas.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "reader/name.h"
#include "reconstruct/code_stream.h"

namespace keldrave {

// Pairs every call of the list (ended by TOKEN_END) with the mark in front
// of its argument list and settles the argument counts, then writes the
// expression. Rewrites `type` and `data` of elements in place.
void write_expression(std::FILE* out, token_element* token, std::span<const name> names);

// Pairing of the call at index c, one rule per kind of call: fixed-argument
// built-ins, and name calls with variable-argument built-ins.
void match_functions(token_element* token, std::size_t c);
void match_udfs(token_element* token, std::size_t c);

// The values that the elements strictly between a mark and its call leave
// behind: for a claimed mark, the call's argument count.
std::int16_t intervening_operands(const token_element* mark, const token_element* call);

}  // namespace keldrave
