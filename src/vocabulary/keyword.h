// One row of a code table, what a row says about how its item is written,
// and how an operator is placed around its operands.
#pragma once

#include <cstdint>
#include <string_view>

namespace keldrave {

// What a row says beyond its word about how its item is written. Each form
// but `plain` belongs to one table; every other row is plain.
enum class word_form : std::uint8_t {
    plain,
    // A command (the declarations): the operands of its line are written
    // without blanks between them.
    packed_operands,
    // A built-in function whose arguments may be left out: the count of a
    // call is read from its argument list, and written without arguments
    // it gets its ")".
    optional_arguments,
};

// A code byte and the FoxBASE word it stands for. `data` is the argument
// count of a built-in function and 0 in every other table.
struct keyword {
    std::uint8_t code;
    std::string_view word;
    std::int16_t data = 0;
    word_form form = word_form::plain;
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
    operand_count takes;
    std::string_view prefix_1;
    std::string_view prefix_2;
    std::string_view suffix;
};

}  // namespace keldrave
