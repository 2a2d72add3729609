// The expression rebuilder: a gathered postfix expression written as infix
// FoxBASE text, with its parentheses, operators, calls and commas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "output/output_buffer.h"
#include "reader/name.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/line_writer.h"
#include "reconstruct/text_chain.h"

namespace keldrave {

// A value's text is at most a number of 639 characters, so the texts of a
// full expression fit.
inline constexpr std::size_t TEXT_BYTES_PER_VALUE = NUMBER_TEXT_SIZE;

// The expression being gathered, with everything settled as its elements
// arrive: the calls paired with their marks, and its texts chained in the
// order in which they are written.
struct expression_builder {
    std::size_t tokens = 0;  // elements gathered so far, fewer than TOKEN_ELEMENTS

    // The operands on hand while the texts are placed: for each, the index
    // of the value that its text begins with, or -1 when it has none.
    std::array<std::int16_t, TOKEN_ELEMENTS> first_value;
    std::size_t depth = 0;

    // The values that the elements gathered so far leave behind.
    int values = 0;
    // The marks not yet claimed by a call, in list order, each with the
    // values left behind by the elements in front of it.
    struct free_mark {
        std::size_t element;
        int values_before;
    };
    std::array<free_mark, TOKEN_ELEMENTS> free_marks;
    std::size_t free_count = 0;

    // The names and formatted values of the expression, each kept where its
    // first SLACK_BYTES bytes may be read whatever its length.
    std::array<char, TOKEN_ELEMENTS * TEXT_BYTES_PER_VALUE + SLACK_BYTES> value_texts;
    std::size_t value_text_fill = 0;

    text_chain chain;
};

// Starts gathering an expression: no elements, nothing paired or placed.
void begin_expression(expression_builder& e);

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
std::size_t gather_elements(expression_builder& e, const std::uint8_t* bytes, std::size_t position, std::size_t end,
                            std::size_t available, std::span<const name> names);

// Writes the gathered expression as infix FoxBASE text.
void write_expression(expression_builder& e, line_writer& o);

}  // namespace keldrave
