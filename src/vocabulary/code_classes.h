// What each code byte of the code stream is: one row per byte, from which
// every walker of the stream reads its own field (the item's length, what
// it does outside an expression, how it is settled inside one, the entry
// of its texts). A byte may stand in several tables; which of them it
// means is settled once, in classify().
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
    none,   // adds no element
    other,  // an element that neither takes nor leaves a value
    mark,   // the start of an argument list
    name,   // a name: a value written as it is stored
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

// The texts of the words that codes stand for: entry 0 has none, then
// come the operators row for row with operator_table, then the built-ins
// row for row with function.
struct code_words {
    padded_text
        text;  // the fixed text: an operator's word, a built-in's (with ")" where its arguments may be left out)
    padded_text opening;   // the text that opens a built-in's call with arguments
    padded_text prefix_1;  // an operator's texts before its first operand,
    padded_text prefix_2;  // before its second
    padded_text suffix;    // and behind its last
};

inline constexpr std::size_t OPERATOR_WORDS = 1;
inline constexpr std::size_t FUNCTION_WORDS = OPERATOR_WORDS + operator_table.size();

// The "RECCOUNT()" row's word is written whole, and its call with an
// argument opens with this.
inline constexpr std::string_view RECCOUNT_OPENING = "RECCOUNT(";

inline constexpr std::array<code_words, FUNCTION_WORDS + function.size()> CODE_WORDS = [] {
    std::array<code_words, FUNCTION_WORDS + function.size()> words{};
    for (std::size_t k = 0; k < operator_table.size(); ++k) {
        words[OPERATOR_WORDS + k] = code_words{pad(operator_table[k].word),
                                               {},
                                               pad(op_data[k].prefix_1),
                                               pad(op_data[k].prefix_2),
                                               pad(op_data[k].suffix)};
    }
    for (std::size_t k = 0; k < function.size(); ++k) {
        const keyword& fn = function[k];
        code_words& w = words[FUNCTION_WORDS + k];
        w.text = pad(fn.word);
        if (is_variable_argument_function(fn.code) && fn.code != FUNCTION_RECCOUNT) w.text.text[w.text.size++] = ')';
        w.opening = pad(fn.code == FUNCTION_RECCOUNT ? RECCOUNT_OPENING : fn.word);
    }
    return words;
}();

// One code byte, in a few bytes: the walkers find it with a shift, and the
// whole table stays in the nearest cache beside the output it writes.
struct code_row {
    code_class what = code_class::none;
    std::uint8_t bytes = 1;                      // the item's bytes, a CODE_STRING's characters left out
    item_action outside = item_action::none;     // outside an expression
    element_class inside = element_class::none;  // inside an expression
    std::int16_t clause = -1;                    // the first row of the clause table for a clause code, or -1
    std::uint8_t arguments = 0;                  // the argument count of a built-in's row
    std::uint8_t words = 0;                      // its entry of CODE_WORDS
};
static_assert(sizeof(code_row) == 8 && CODE_WORDS.size() <= 256);

// The codes of the stream that no table holds, each with its item's bytes
// and what it does outside and inside an expression.
struct named_code {
    std::uint8_t code;
    code_class what;
    std::uint8_t bytes;
    item_action outside;
    element_class inside;
};

inline constexpr std::array<named_code, 10> NAMED_CODES{{
    {CODE_MARK, code_class::mark, 1, item_action::none, element_class::mark},
    {CODE_CALL_NAME, code_class::call_name, 3, item_action::token, element_class::counted_call},
    {CODE_NAME, code_class::name, 3, item_action::token, element_class::name},
    {CODE_BYTE, code_class::byte_number, 3, item_action::token, element_class::byte_number},
    {CODE_WORD, code_class::word_number, 4, item_action::word, element_class::word_number},
    {CODE_DOUBLE, code_class::double_number, 11, item_action::token, element_class::double_number},
    {CODE_STRING, code_class::characters, 2, item_action::token, element_class::characters},
    {CODE_EXPR_BEGIN, code_class::expression_begin, 1, item_action::begin, element_class::none},
    {CODE_EXPR_END, code_class::expression_end, 1, item_action::none, element_class::none},
    {CODE_SKIP_ONE, code_class::skipped, 1, item_action::none, element_class::none},
}};

// Whether the item of a code of this class has a text of its own.
constexpr bool has_text(code_class what) {
    return (what >= code_class::call_name && what <= code_class::characters) || what == code_class::operator_code ||
           what == code_class::function_code;
}

// The row of a code byte. A named code of the stream does what its name
// says; any other code is an operator where operator_table has it, else a
// built-in function where function has it, else nothing. Outside an
// expression a clause keyword comes before an operator and a built-in, but
// never before a named code.
constexpr code_row classify(std::uint8_t code) {
    code_row row;
    if (code >= CODE_SKIP_PAIR_FIRST && code <= CODE_SKIP_PAIR_LAST) {
        row.what = code_class::skipped;
        row.bytes = 2;
        return row;
    }
    for (const named_code& n : NAMED_CODES) {
        if (n.code != code) continue;
        row.what = n.what;
        row.bytes = n.bytes;
        row.outside = n.outside;
        row.inside = n.inside;
        return row;
    }
    if (const auto k = operator_index[code]; k >= 0) {
        const auto operands = op_data[static_cast<std::size_t>(k)].takes;
        row.what = code_class::operator_code;
        row.words = static_cast<std::uint8_t>(OPERATOR_WORDS + static_cast<std::size_t>(k));
        row.outside = item_action::token;
        row.inside = operands == operand_count::two   ? element_class::binary
                     : operands == operand_count::one ? element_class::unary
                                                      : element_class::other;
    } else if (const auto f = function_index[code]; f >= 0) {
        const keyword& fn = function[static_cast<std::size_t>(f)];
        const bool counted = is_variable_argument_function(code);
        row.what = code_class::function_code;
        row.words = static_cast<std::uint8_t>(FUNCTION_WORDS + static_cast<std::size_t>(f));
        row.arguments = static_cast<std::uint8_t>(fn.data);
        row.outside = item_action::token;
        row.inside = fn.data == 0 ? element_class::niladic
                     : counted    ? element_class::counted_call
                                  : element_class::fixed_call;
    }
    if (const auto k = clause_table_index[code]; k >= 0) {
        row.clause = k;
        row.outside = HAS_TWIN[code]                                ? item_action::clause_twin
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

// The texts of the word that `code` stands for; none for a code without one.
constexpr const code_words& words_of(std::uint8_t code) { return CODE_WORDS[CODE_CLASSES[code].words]; }

}  // namespace keldrave
