// What each code byte of the code stream is: one row per byte, from which
// every walker of the stream reads its own field (the item's length, what
// it does outside an expression, how it is settled inside one, its fixed
// text). A byte may stand in several tables; which of them it means is
// settled once, in classify().
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/padded_text.h"
#include "vocabulary/clauses.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

// What a code byte stands for.
enum class code_class : std::uint8_t {
    none,  // in no table: passed over
    skipped,
    mark,  // CODE_MARK
    call_name,
    name,
    byte_number,
    word_number,
    double_number,
    characters,
    expression_begin,
    expression_end,
    operator_code,  // a row of operator_table
    function_code,  // a row of function (the logical constants included)
};

// What an item outside an expression does.
enum class item_action : std::uint8_t {
    none,         // writes nothing: a mark, a skipped code, an expression's end or a code without a text
    token,        // an operand, an operator or a built-in: write_token
    word,         // a CODE_WORD: a token but on a label line
    clause,       // a clause keyword of one row
    clause_twin,  // a clause keyword with a twin row under some commands
    clause_do,    // CASE or WHILE, which on a DO line open a structure
    begin,        // an expression's begin: the items up to its end are gathered
};

// How an item is settled as it arrives in an expression: one dispatch per
// element does all of the work, its element, its pairing and its text.
enum class element_class : std::uint8_t {
    none,  // adds no element
    other,  // an element that neither takes nor leaves a value
    mark,  // the start of an argument list
    name,  // a name: a value written as it is stored
    // The constants, each a value with a formatted text: a class for each
    // kind, so that the one dispatch also says how to format it.
    byte_number,
    word_number,
    double_number,
    characters,
    binary,        // an operator between two operands
    unary,         // an operator around one operand
    niladic,       // a built-in without arguments: a value
    fixed_call,    // a built-in with a fixed argument count
    counted_call,  // a name call or variable-argument built-in: its arguments are counted
};

// One code byte. A row takes a cache line, so that it is found with a
// shift and each walker's fields are read in one load.
struct alignas(64) code_row {
    code_class what = code_class::none;
    std::uint8_t bytes = 1;                         // the item's bytes, a CODE_STRING's characters left out
    item_action outside = item_action::none;        // outside an expression
    element_class inside = element_class::none;     // inside an expression
    std::int16_t clause = -1;                       // the first modifier row of a clause code, or -1
    std::int16_t table_row = -1;                    // its row of operator_table or function, or -1
    std::int16_t arguments = 0;                     // the argument count of a built-in's row
    padded_text text;     // the fixed text: an operator's word, a built-in's (with ")" where its arguments may be left out)
    padded_text opening;  // the text that opens a built-in's call with arguments
};
static_assert(sizeof(code_row) == 64);

// The "RECCOUNT()" row's word is written whole, and its call with an
// argument opens with this.
inline constexpr std::string_view RECCOUNT_OPENING = "RECCOUNT(";

// The class of a code byte: a named code of the stream does what its name
// says; any other code is an operator where operator_table has it, else a
// built-in function where function has it, else nothing. A clause keyword
// comes before an operator and a built-in outside an expression, never
// before a named code.
constexpr code_class class_of(std::uint8_t code) {
    if (code >= CODE_SKIP_PAIR_FIRST && code <= CODE_SKIP_PAIR_LAST) return code_class::skipped;
    switch (code) {
        case CODE_MARK: return code_class::mark;
        case CODE_CALL_NAME: return code_class::call_name;
        case CODE_NAME: return code_class::name;
        case CODE_BYTE: return code_class::byte_number;
        case CODE_WORD: return code_class::word_number;
        case CODE_DOUBLE: return code_class::double_number;
        case CODE_STRING: return code_class::characters;
        case CODE_EXPR_BEGIN: return code_class::expression_begin;
        case CODE_EXPR_END: return code_class::expression_end;
        case CODE_SKIP_ONE: return code_class::skipped;
        default: break;
    }
    if (operator_index[code] >= 0) return code_class::operator_code;
    if (function_index[code] >= 0) return code_class::function_code;
    return code_class::none;
}

// Whether the item of a code of this class has a text of its own.
constexpr bool has_text(code_class what) {
    return (what >= code_class::call_name && what <= code_class::characters) || what == code_class::operator_code ||
           what == code_class::function_code;
}

// Bytes of the item of each named code of the stream.
constexpr std::uint8_t bytes_of(code_class what) {
    switch (what) {
        case code_class::skipped: return 1;  // CODE_SKIP_ONE; the pairs are set apart
        case code_class::call_name:
        case code_class::name:
        case code_class::byte_number: return 3;
        case code_class::word_number: return 4;
        case code_class::double_number: return 11;
        case code_class::characters: return 2;
        default: return 1;
    }
}

constexpr code_row classify(std::uint8_t code) {
    code_row row;
    row.what = class_of(code);
    row.bytes = code >= CODE_SKIP_PAIR_FIRST && code <= CODE_SKIP_PAIR_LAST ? 2 : bytes_of(row.what);
    const bool named = row.what != code_class::operator_code && row.what != code_class::function_code &&
                       row.what != code_class::none;
    if (!named) row.clause = modifier_index[code];

    switch (row.what) {
        case code_class::none: break;
        case code_class::skipped:
        case code_class::expression_end: break;
        case code_class::mark: row.inside = element_class::mark; break;
        case code_class::call_name:
            row.outside = item_action::token;
            row.inside = element_class::counted_call;
            break;
        case code_class::name:
            row.outside = item_action::token;
            row.inside = element_class::name;
            break;
        case code_class::byte_number:
            row.outside = item_action::token;
            row.inside = element_class::byte_number;
            break;
        case code_class::word_number:
            row.outside = item_action::word;
            row.inside = element_class::word_number;
            break;
        case code_class::double_number:
            row.outside = item_action::token;
            row.inside = element_class::double_number;
            break;
        case code_class::characters:
            row.outside = item_action::token;
            row.inside = element_class::characters;
            break;
        case code_class::expression_begin: row.outside = item_action::begin; break;
        case code_class::operator_code: {
            row.table_row = operator_index[code];
            const auto k = static_cast<std::size_t>(row.table_row);
            row.outside = item_action::token;
            row.inside = op_data[k].lex_type == operand_count::two ? element_class::binary
                         : op_data[k].lex_type == operand_count::one ? element_class::unary
                                                                    : element_class::other;
            row.text = pad(operator_table[k].word);
            break;
        }
        case code_class::function_code: {
            row.table_row = function_index[code];
            const keyword& fn = function[static_cast<std::size_t>(row.table_row)];
            const bool counted = is_variable_argument_function(code);
            row.outside = item_action::token;
            row.arguments = fn.data;
            row.inside = fn.data == 0 ? element_class::niladic
                         : counted    ? element_class::counted_call
                                      : element_class::fixed_call;
            row.text = pad(fn.word);
            if (counted && code != FUNCTION_RECCOUNT) row.text.text[row.text.size++] = ')';
            row.opening = pad(code == FUNCTION_RECCOUNT ? RECCOUNT_OPENING : fn.word);
            break;
        }
    }
    if (row.clause >= 0) {
        row.outside = HAS_TWIN[code]                                 ? item_action::clause_twin
                      : code == CLAUSE_CASE || code == CLAUSE_WHILE ? item_action::clause_do
                                                                    : item_action::clause;
    }
    return row;
}

inline constexpr std::array<code_row, 256> CODE_CLASSES = [] {
    std::array<code_row, 256> rows{};
    for (std::size_t code = 0; code < rows.size(); ++code) rows[code] = classify(static_cast<std::uint8_t>(code));
    return rows;
}();

// CASE and WHILE are written from their one row whatever the command.
static_assert(!HAS_TWIN[CLAUSE_CASE] && !HAS_TWIN[CLAUSE_WHILE]);
}  // namespace keldrave
