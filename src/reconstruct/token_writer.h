// The token writer: one code item (a name, a numeric or character constant,
// an operator or a built-in function code) written as its source text.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "output/output_buffer.h"
#include "reader/name.h"
#include "reconstruct/line_writer.h"
#include "vocabulary/code_classes.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

// The fixed text of `code`, empty for a code without one.
inline padded_view fixed_text(std::uint8_t code) { return words_of(code).text; }

// Written in place of a name whose index lies past the block's names.
inline constexpr std::string_view MISSING_NAME = "?NAME?";

// The text of name `name_sub` of the block, or MISSING_NAME.
std::string_view name_at(std::span<const name> names, std::uint16_t name_sub);

// Whether the item that begins with `code` has a text: an operand, an
// operator or a built-in function.
inline bool has_token_text(std::uint8_t code) { return has_text(CODE_CLASSES[code].what); }

// Room for the longest text that format_operand writes: a number.
inline constexpr std::size_t OPERAND_TEXT_ROOM = NUMBER_TEXT_SIZE;

// Formats the text that a numeric or character constant, or a name call
// without arguments, has inside an expression (a character constant
// quoted) into `to`, and returns its length; any other item gets no text.
// The caller guarantees that the whole item lies within the loaded block.
std::size_t format_operand(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr,
                           std::span<const name> names);

// format_operand for an item whose code the caller knows already: a
// CODE_BYTE, CODE_WORD, CODE_DOUBLE or CODE_STRING item, in that order.
std::size_t format_byte(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr);
std::size_t format_word(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr);
std::size_t format_double(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr);
std::size_t format_string(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr);

// Writes the item whose code byte is at token_ptr, as an operand; a code
// without a text writes nothing. The caller guarantees that the whole item
// lies within the loaded block.
void write_token(line_writer& o, const std::uint8_t* token_ptr, std::span<const name> names);

}  // namespace keldrave
