// The first-match lookup over the code tables, the table properties the
// decoders rely on, and the writing rules that the rows carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "vocabulary/clauses.h"
#include "vocabulary/code_classes.h"
#include "vocabulary/code_search.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {
namespace {

// Pins down what callers of the code tables count on. The first tests cover code_search, which
// returns the first row holding a code or -1, and the row order and overlaps that give this
// meaning. The later ones cover rules built on the rows: packed operands, variable-argument
// functions, the choice between clause twins in clause_row, and the combined CODE_CLASSES row for
// a byte. The tables are only read, and several tests sweep all 256 byte values so that unused
// codes are held to the rules too.
struct lookup_case {
    std::uint8_t code;
    std::int16_t index;
    std::string_view keyword;
};

TEST(CodeSearch, RepeatedClauseCodesFindTheirFirstRow) {
    // The indexes are absolute positions in clause_table, so a row inserted or removed above one
    // of them shifts the expected number.
    const lookup_case cases[] = {
        {CLAUSE_INDEX, 1, "INDEX"},     {CLAUSE_FUNCTION, 11, "FUNCTION"},   {CLAUSE_REPORT, 41, "REPORT"},
        {CLAUSE_PRINT, 48, "PRINT"},    {CLAUSE_HISTORY, 52, "HISTORY"},     {CLAUSE_SCREEN, 74, "SCREEN"},
        {CLAUSE_TYPE, 25, "TYPE"},      {CLAUSE_DELIMITED, 27, "DELIMITED"}, {CLAUSE_FORM, 59, "FORM"},
        {CLAUSE_MEMORY, 104, "MEMORY"},
    };
    for (const lookup_case& c : cases) {
        const std::int16_t k = code_search(c.code, clause_table, CLAUSE_TABLE_ENTRIES);
        EXPECT_EQ(k, c.index) << std::hex << int{c.code};
        // EXPECT_EQ lets the test go on after a mismatch, and -1 cast to size_t would index far
        // outside the table.
        if (k >= 0) {
            EXPECT_EQ(clause_table[static_cast<std::size_t>(k)].word, c.keyword);
        }
    }
}

TEST(CodeSearch, EachClausePairHasItsLongerWordDirectlyBehindIt) {
    // The index is not read in this test; 0 only fills the field.
    const lookup_case pairs[] = {{CLAUSE_TYPE, 0, "TYPEAHEAD"},
                                 {CLAUSE_DELIMITED, 0, "DELIMITERS"},
                                 {CLAUSE_FORM, 0, "FORMAT"},
                                 {CLAUSE_MEMORY, 0, "MEMOWIDTH"}};
    for (const lookup_case& p : pairs) {
        const auto k = static_cast<std::size_t>(code_search(p.code, clause_table, CLAUSE_TABLE_ENTRIES));
        // The search stops at the shorter word, so the twin must be the very next row: TYPE is row
        // 25, which puts TYPEAHEAD at 26.
        EXPECT_EQ(clause_table[k + 1].code, p.code);
        EXPECT_EQ(clause_table[k + 1].word, p.keyword);
    }
}

TEST(CodeSearch, AbsentCodesAndEmptyRangesGiveMinusOne) {
    EXPECT_EQ(code_search(0x00, command, COMMAND_ENTRIES), -1);
    EXPECT_EQ(code_search(0x00, clause_table, CLAUSE_TABLE_ENTRIES), -1);
    EXPECT_EQ(code_search(0x00, function, FUNCTION_ENTRIES), -1);
    EXPECT_EQ(code_search(0x00, operator_table, OPERATOR_ENTRIES), -1);
    EXPECT_EQ(code_search(0x61, command, COMMAND_ENTRIES), -1);
    // Were the argument narrowed to a byte, 0x100 would vanish and the PRINT row would be found.
    EXPECT_EQ(code_search(0x100 | OPCODE_PRINT, command, COMMAND_ENTRIES), -1) << "the code is compared whole";
    EXPECT_EQ(code_search(OPCODE_PRINT, command, 0), -1);
    EXPECT_EQ(code_search(OPCODE_PRINT, command, -5), -1);
    // A count of 89 covers rows 0 to 88, and the literal's row is 89: one short of being reached
    // here, found with the full count below.
    EXPECT_EQ(code_search(OPCODE_LITERAL, command, 89), -1) << "only the first entries rows are searched";
    EXPECT_EQ(code_search(OPCODE_LITERAL, command, COMMAND_ENTRIES), 89);
}

TEST(CodeSearch, TablesAreSearchedApartSoSharedCodesKeepTheirMeanings) {
    // The word of the row that the search finds in `table`.
    const auto found = [](const auto& table, std::uint8_t code, std::int16_t entries) {
        // The code must be present in the table, as the result is used as an index without a check
        // for -1.
        return table[static_cast<std::size_t>(code_search(code, table, entries))].word;
    };
    // Holds the overlap at compile time: if these codes ever differed, the lookups below would no
    // longer show that the table decides the meaning.
    static_assert(OPCODE_MACRO == OPERATOR_CONTAINS && CLAUSE_ALIAS == FUNCTION_ALIAS);
    EXPECT_EQ(found(command, OPCODE_MACRO, COMMAND_ENTRIES), "");
    EXPECT_EQ(found(operator_table, OPERATOR_CONTAINS, OPERATOR_ENTRIES), "$");
    EXPECT_EQ(found(clause_table, CLAUSE_ALIAS, CLAUSE_TABLE_ENTRIES), "ALIAS");
    EXPECT_EQ(found(function, FUNCTION_ALIAS, FUNCTION_ENTRIES), "ALIAS(");
}

TEST(OperatorTable, RenderingRowsFollowTheOperatorRows) {
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        // The two tables are parallel, so an index found in operator_table also serves op_data. A
        // row added to one needs its partner at the same place in the other.
        EXPECT_EQ(op_data[i].symbol, operator_table[i].word) << i;
        // The second prefix is filled exactly for operators with two operands, so an empty one and
        // the operand count must agree.
        const bool two_operands = op_data[i].takes == operand_count::two;
        EXPECT_EQ(op_data[i].prefix_2.empty(), !two_operands) << i;
    }
    // No code is both an operator and a function: the token writer relies on it.
    for (const keyword& op : operator_table) EXPECT_EQ(code_search(op.code, function, FUNCTION_ENTRIES), -1);
}

// ---- Rules the rows carry ----

TEST(BlanksBetweenOperands, OnlyTheDeclarationsPackTheirOperands) {
    const std::initializer_list<std::uint8_t> declarations{OPCODE_DIMENSION, OPCODE_PARAMETERS, OPCODE_PRIVATE,
                                                           OPCODE_PUBLIC};
    // The counter is wider than a byte on purpose: a std::uint8_t would wrap from 255 to 0 and the
    // loop would never end.
    for (std::size_t code = 0; code < 256; ++code) {
        const auto opcode = static_cast<std::uint8_t>(code);
        const bool declaration = std::find(declarations.begin(), declarations.end(), opcode) != declarations.end();
        EXPECT_EQ(blanks_between_operands(opcode), !declaration) << std::hex << code;
    }
}

TEST(VariableArgumentFunctions, AreBuiltInsThatTakeArguments) {
    for (std::size_t code = 0; code < 256; ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        if (!is_variable_argument_function(byte)) continue;
        // Must stop the test on failure, since a negative entry means no row and the next line
        // uses it as an index.
        ASSERT_GE(function_index[code], 0) << std::hex << code;
        EXPECT_GE(function[static_cast<std::size_t>(function_index[code])].data, 1) << std::hex << code;
    }
    // An operator never is one, nor a built-in of a fixed count or none.
    for (const keyword& op : operator_table) EXPECT_FALSE(is_variable_argument_function(op.code));
    for (const std::uint8_t code : {FUNCTION_IIF, FUNCTION_LEFT, FUNCTION_DATE, CONSTANT_TRUE}) {
        EXPECT_FALSE(is_variable_argument_function(code)) << std::hex << int{code};
    }
}

std::string_view clause_word(std::uint8_t clause, std::uint8_t opcode) {
    const std::int16_t k = clause_row(clause, opcode);
    // A missing row becomes a readable word, so a failed comparison shows "(none)" instead of
    // reading outside the table.
    return k < 0 ? std::string_view("(none)") : clause_table[static_cast<std::size_t>(k)].word;
}

TEST(ClauseRow, TwinsAreWrittenOnlyUnderTheirCommands) {
    // The commands that choose the longer word differ from pair to pair. CLEAR picks TYPEAHEAD but
    // leaves FORM short, while CLOSE leaves TYPE short but picks FORMAT; SET picks the longer word
    // for all four.
    EXPECT_EQ(clause_word(CLAUSE_TYPE, OPCODE_CLEAR), "TYPEAHEAD");
    EXPECT_EQ(clause_word(CLAUSE_TYPE, OPCODE_SET), "TYPEAHEAD");
    EXPECT_EQ(clause_word(CLAUSE_TYPE, OPCODE_CLOSE), "TYPE");
    EXPECT_EQ(clause_word(CLAUSE_FORM, OPCODE_CLOSE), "FORMAT");
    EXPECT_EQ(clause_word(CLAUSE_FORM, OPCODE_SET), "FORMAT");
    EXPECT_EQ(clause_word(CLAUSE_FORM, OPCODE_CLEAR), "FORM");
    EXPECT_EQ(clause_word(CLAUSE_FORM, OPCODE_REPORT), "FORM");
    EXPECT_EQ(clause_word(CLAUSE_DELIMITED, OPCODE_SET), "DELIMITERS");
    EXPECT_EQ(clause_word(CLAUSE_MEMORY, OPCODE_SET), "MEMOWIDTH");
    for (const std::uint8_t clause : {CLAUSE_TYPE, CLAUSE_FORM, CLAUSE_DELIMITED, CLAUSE_MEMORY}) {
        // An opcode without a command row, 0x00 among them, is no command
        // that a twin belongs to.
        for (const std::uint8_t opcode : std::initializer_list<std::uint8_t>{0x00, 0x61, 0xFF}) {
            // Without a matching command the answer is the code's entry in clause_table_index, the
            // same row as if there were no twin.
            EXPECT_EQ(clause_row(clause, opcode), clause_table_index[clause])
                << std::hex << int{clause} << " " << int{opcode};
        }
        // USE is a command, yet none of the four twins belongs to it, so it falls back in the same
        // way.
        EXPECT_EQ(clause_row(clause, OPCODE_USE), clause_table_index[clause]) << std::hex << int{clause};
    }
}

TEST(ClauseRow, RepeatedCodesThatAreNoTwinsKeepTheirFirstRowUnderEveryCommand) {
    // These codes also stand in several clause rows, but repetition alone does not make a twin. A
    // clause_row that moved on to a later row for any repeated code would fail here.
    for (const std::uint8_t clause :
         {CLAUSE_INDEX, CLAUSE_SCREEN, CLAUSE_PRINT, CLAUSE_REPORT, CLAUSE_HISTORY, CLAUSE_FUNCTION}) {
        for (std::size_t opcode = 0; opcode < 256; ++opcode) {
            EXPECT_EQ(clause_row(clause, static_cast<std::uint8_t>(opcode)), clause_table_index[clause])
                << std::hex << int{clause} << " " << opcode;
        }
    }
}

TEST(ClauseRow, ACodeThatIsNoClauseHasNoRow) {
    const std::initializer_list<std::uint8_t> strangers{0x00, OPERATOR_CONTAINS, OPERATOR_NEGATE, FUNCTION_ABS};
    for (const std::uint8_t code : strangers) {
        // The index need only be negative for a code that is no clause, whereas clause_row must
        // return exactly -1. SET, which selects twins, and USE, which selects none, are both tried
        // so that neither route turns a missing row into a real one.
        EXPECT_LT(clause_table_index[code], 0);
        EXPECT_EQ(clause_row(code, OPCODE_SET), -1) << std::hex << int{code};
        EXPECT_EQ(clause_row(code, OPCODE_USE), -1) << std::hex << int{code};
    }
}

// What a code byte is outside and inside an expression, where it stands in
// more than one table or in none: a clause outside an expression comes
// before a built-in or an operator of the same code, which holds inside one.
struct class_case {
    std::uint8_t code;
    item_action outside;
    element_class inside;
    // The size the row gives the item: 1 for a bare code, 3 for a call name, 11 for a double. The
    // 2 of a character constant cannot cover its characters, whose number varies.
    std::uint8_t bytes;
    // The word for a code standing alone, against the one that opens a call in the next field.
    // RECCOUNT has "RECCOUNT()" and "RECCOUNT(", DATE the same word in both, and an operator such
    // as "$" no opening at all.
    std::string_view text;
    std::string_view opening;
};

TEST(CodeClasses, EachCodeIsWhatItsRowSays) {
    // The notes at the row ends name the other meaning of the same byte. FUNCTION_DATE shows the
    // split: a clause outside an expression, a built-in without arguments inside one. CLAUSE_TO
    // has only the outer meaning, so its inside is none.
    const class_case cases[] = {
        {FUNCTION_ALIAS, item_action::clause, element_class::counted_call, 1, "ALIAS()", "ALIAS("},  // CLAUSE_ALIAS
        {CLAUSE_TYPE, item_action::clause_twin, element_class::fixed_call, 1, "TYPE(", "TYPE("},
        {CLAUSE_CASE, item_action::clause_do, element_class::none, 1, "", ""},
        {CLAUSE_TO, item_action::clause, element_class::none, 1, "", ""},
        {OPERATOR_CONTAINS, item_action::token, element_class::binary, 1, "$", ""},  // OPCODE_MACRO
        {OPERATOR_NOT, item_action::token, element_class::unary, 1, " .NOT. ", ""},
        {FUNCTION_RECCOUNT, item_action::token, element_class::counted_call, 1, "RECCOUNT()", "RECCOUNT("},
        {FUNCTION_DATE, item_action::clause, element_class::niladic, 1, "DATE()", "DATE()"},  // SET DATE
        {CONSTANT_TRUE, item_action::token, element_class::niladic, 1, ".T.", ".T."},
        {CODE_MARK, item_action::none, element_class::mark, 1, "", ""},
        {CODE_SKIP_PAIR_FIRST + 2, item_action::none, element_class::none, 2, "", ""},
        {CODE_CALL_NAME, item_action::token, element_class::counted_call, 3, "", ""},
        {CODE_WORD, item_action::word, element_class::word_number, 4, "", ""},
        {CODE_DOUBLE, item_action::token, element_class::double_number, 11, "", ""},
        {CODE_STRING, item_action::token, element_class::characters, 2, "", ""},
        {CODE_EXPR_BEGIN, item_action::begin, element_class::none, 1, "", ""},
        {CODE_SKIP_ONE, item_action::none, element_class::none, 1, "", ""},
        {0x00, item_action::none, element_class::none, 1, "", ""},
    };
    for (const class_case& c : cases) {
        const code_row& row = CODE_CLASSES[c.code];
        // Adds the code in hex to every failure of this round, as the expectations below carry no
        // message of their own.
        SCOPED_TRACE(testing::Message() << std::hex << int{c.code});
        EXPECT_EQ(row.outside, c.outside);
        EXPECT_EQ(row.inside, c.inside);
        EXPECT_EQ(row.bytes, c.bytes);
        // The row holds no text itself: row.words selects an entry in CODE_WORDS, whose two words
        // are stored padded, and padded_view gives them back without the padding for the
        // comparison.
        EXPECT_EQ(padded_view(CODE_WORDS[row.words].text).text(), c.text);
        EXPECT_EQ(padded_view(CODE_WORDS[row.words].opening).text(), c.opening);
    }
}

}  // namespace
}  // namespace keldrave
