// The text chain: the texts of a gathered expression in the order in which
// they are written, as pieces linked one to the next. A value's own text is
// added at the chain's end as the value arrives; a text that a construct
// places in front of one of its operands arrives later and is linked in
// before everything else of the value that the operand begins with, so
// that the text placed last (the outermost construct's) is written first.
// The writer then walks one chain instead of a stack per value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "output/line_sink.h"
#include "output/output_buffer.h"
#include "reconstruct/code_stream.h"

namespace keldrave {

inline constexpr std::int16_t CHAIN_END = -1;

// One text of the chain: it lies in a padded slot of a table or in the
// expression's value texts, so the writer moves a short one in a single
// copy. The chain holds many: the text is kept as the parts of its padded
// view, so that a piece takes 16 bytes (12 where a pointer takes four).
struct text_piece {
    const char* data;
    std::uint16_t size;
    std::int16_t next;   // the piece written next, or CHAIN_END
    std::int32_t limit;  // the text is continued on a new line when it would end past this column

    padded_view text() const { return padded_view(padded_view::kept_apart{}, data, size); }
};

inline text_piece piece_of(padded_view text, std::int16_t next, std::int32_t limit) {
    return {text.data(), static_cast<std::uint16_t>(text.size()), next, limit};
}
static_assert(sizeof(text_piece) == 8 + sizeof(const char*));

// A text is placed in front of an operand for each operand that an element
// consumes, and for the one operand that a unary operator or a one-argument
// call takes without consuming it: never two per element of an expression.
// One placed past that many is dropped.
inline constexpr std::size_t PLACED_TEXTS = 2 * TOKEN_ELEMENTS;

// Every element adds at most two texts of its own (a name call's "name("
// and its ")"); piece 0 stands in front of the first.
inline constexpr std::size_t CHAIN_PIECES = 1 + 2 * TOKEN_ELEMENTS + PLACED_TEXTS;
static_assert(CHAIN_PIECES <= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()));

struct text_chain {
    std::array<text_piece, CHAIN_PIECES> pieces;
    // Per value (by element index): its first piece, and the piece in front
    // of the value's own text when the value arrived.
    std::array<std::int16_t, TOKEN_ELEMENTS> head;
    std::array<std::int16_t, TOKEN_ELEMENTS> before;
    std::size_t used = 1;           // pieces in use, piece 0 included
    std::int16_t tail = 0;          // the piece added last at the chain's end
    std::size_t placed = 0;         // texts placed in front of values
    bool opens_with_value = false;  // the first text added at the end is a value's
};

inline void reset_chain(text_chain& c) {
    c.pieces[0].next = CHAIN_END;
    c.used = 1;
    c.tail = 0;
    c.placed = 0;
    c.opens_with_value = false;
}

// The first piece to write, or CHAIN_END when nothing was added.
inline std::int16_t first_piece(const text_chain& c) { return c.pieces[0].next; }

// Adds a text at the chain's end and returns its piece: a value's own text
// through append_value, any other one (an operator's suffix, a call's ")")
// directly.
inline std::int16_t append_text(text_chain& c, padded_view text, std::int32_t limit) {
    const auto piece = static_cast<std::int16_t>(c.used++);
    c.pieces[static_cast<std::size_t>(piece)] = piece_of(text, CHAIN_END, limit);
    c.pieces[static_cast<std::size_t>(c.tail)].next = piece;
    c.tail = piece;
    return piece;
}

// Adds a value's own text at the chain's end.
inline void append_value(text_chain& c, std::size_t value, padded_view text, std::int32_t limit) {
    const std::int16_t in_front = c.tail;
    // Set without a branch, which the first value of every expression would
    // mispredict.
    c.opens_with_value |= in_front == 0;
    c.head[value] = append_text(c, text, limit);
    c.before[value] = in_front;
}

// Links a text in front of everything of `value` added so far.
inline void place_before(text_chain& c, std::size_t value, padded_view text, std::int32_t limit) {
    if (c.placed == PLACED_TEXTS) return;
    ++c.placed;
    const auto piece = static_cast<std::int16_t>(c.used++);
    c.pieces[static_cast<std::size_t>(piece)] = piece_of(text, c.head[value], limit);
    c.pieces[static_cast<std::size_t>(c.before[value])].next = piece;
    c.head[value] = piece;
}

}  // namespace keldrave
