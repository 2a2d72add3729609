// One row of a code table, and how an operator is placed around its
// operands.
#pragma once

#include <cstdint>
#include <string_view>

namespace keldrave {

// A code byte and the FoxBASE word it stands for. `data` is the argument
// count of a built-in function and 0 in every other table.
struct keyword {
    std::uint8_t opcode;
    std::string_view keyword;
    std::int16_t data = 0;
};

// How many operands an operator takes. The values are the element types
// that a gathered expression gives to its operators.
enum class operand_count : std::uint8_t {
    one = 18,
    two = 19,
};

// How one operator is written: texts before the first operand, between the
// two operands, and after the last. Parallel to the operator table.
struct opdata {
    std::string_view symbol;
    operand_count lex_type;
    std::string_view prefix_1;
    std::string_view prefix_2;
    std::string_view suffix;
};

}  // namespace keldrave
