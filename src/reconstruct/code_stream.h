// The code stream inside a code block: the length of each item, and the
// element record of a gathered expression. The names of the code bytes are
// in vocabulary/codes.h, what each code byte is in vocabulary/code_classes.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vocabulary/code_classes.h"
#include "vocabulary/codes.h"
#include "vocabulary/keyword.h"

namespace keldrave {

// Element types of a gathered expression. An operator's type is the count
// of operands it takes.
enum class token_type : std::uint8_t {
    end = 0,  // no element: the type of a code that adds none
    function_call = 16,
    unary = static_cast<std::uint8_t>(operand_count::one),
    binary = static_cast<std::uint8_t>(operand_count::two),
    operand = 20,
    niladic = 21,
    mark = 120,
};
static_assert(static_cast<int>(token_type::unary) == 18 && static_cast<int>(token_type::binary) == 19);

// One element of a gathered expression. `position` is the element's code
// byte in the loaded block; `data` is a call's argument count.
struct token_element {
    token_type type = token_type::end;
    std::int16_t data = 0;
    const std::uint8_t* position = nullptr;
};

inline constexpr std::size_t TOKEN_ELEMENTS = 300;  // an expression holds one fewer

// Bytes of the item that begins with `code`; a CODE_STRING item also counts
// its characters, so its length byte must be passed in `string_length`.
constexpr std::size_t item_length(std::uint8_t code, std::uint8_t string_length) {
    return CODE_CLASSES[code].bytes + (code == CODE_STRING ? std::size_t{string_length} : 0);
}

// Bytes of the item at `position`, or 0 when the item (its length byte
// included, for a CODE_STRING) would run past the `available` bytes of the
// block. Every item has at least one byte.
constexpr std::size_t item_length_within(const std::uint8_t* bytes, std::size_t position, std::size_t available) {
    const std::uint8_t code = bytes[position];
    if (code == CODE_STRING && position + 1 >= available) return 0;
    const std::size_t length = item_length(code, code == CODE_STRING ? bytes[position + 1] : 0);
    return position + length > available ? 0 : length;
}

// The longest item: a CODE_STRING with 255 characters.
inline constexpr std::size_t MAX_ITEM_BYTES = 2 + 255;

// Whether every item that starts before `end` lies within the `available`
// bytes of the block, so that items may be measured without a bound check.
constexpr bool items_within(std::size_t end, std::size_t available) { return end + MAX_ITEM_BYTES <= available; }

// The 16-bit little-endian number at p.
constexpr std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace keldrave
