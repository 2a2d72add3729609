// The first-match lookup over the code tables, and the table properties the
// decoders rely on.
#include <gtest/gtest.h>

#include "vocabulary/code_search.h"
#include "vocabulary/tables.h"

namespace keldrave {
namespace {

struct lookup_case {
    std::uint8_t code;
    std::int16_t index;
    std::string_view keyword;
};

TEST(CodeSearch, RepeatedClauseCodesFindTheirFirstRow) {
    const lookup_case cases[] = {
        {0x44, 1, "INDEX"},  {0x40, 11, "FUNCTION"}, {0x82, 41, "REPORT"}, {0x57, 48, "PRINT"},
        {0xBD, 52, "HISTORY"}, {0x60, 74, "SCREEN"}, {0x6F, 25, "TYPE"},   {0x2F, 27, "DELIMITED"},
        {0x3E, 59, "FORM"},  {0x4D, 104, "MEMORY"},
    };
    for (const lookup_case& c : cases) {
        const std::int16_t k = code_search(c.code, modifier, MODIFIER_ENTRIES);
        EXPECT_EQ(k, c.index) << std::hex << int{c.code};
        if (k >= 0) {
            EXPECT_EQ(modifier[static_cast<std::size_t>(k)].keyword, c.keyword);
        }
    }
}

TEST(CodeSearch, EachClausePairHasItsLongerWordDirectlyBehindIt) {
    const lookup_case pairs[] = {{0x6F, 0, "TYPEAHEAD"}, {0x2F, 0, "DELIMITERS"}, {0x3E, 0, "FORMAT"},
                                 {0x4D, 0, "MEMOWIDTH"}};
    for (const lookup_case& p : pairs) {
        const auto k = static_cast<std::size_t>(code_search(p.code, modifier, MODIFIER_ENTRIES));
        EXPECT_EQ(modifier[k + 1].opcode, p.code);
        EXPECT_EQ(modifier[k + 1].keyword, p.keyword);
    }
}

TEST(CodeSearch, AbsentCodesAndEmptyRangesGiveMinusOne) {
    EXPECT_EQ(code_search(0x00, command, COMMAND_ENTRIES), -1);
    EXPECT_EQ(code_search(0x00, modifier, MODIFIER_ENTRIES), -1);
    EXPECT_EQ(code_search(0x00, function, FUNCTION_ENTRIES), -1);
    EXPECT_EQ(code_search(0x00, operator_table, OPERATOR_ENTRIES), -1);
    EXPECT_EQ(code_search(0x61, command, COMMAND_ENTRIES), -1);
    EXPECT_EQ(code_search(0x100 | 0x02, command, COMMAND_ENTRIES), -1) << "the code is compared whole";
    EXPECT_EQ(code_search(0x02, command, 0), -1);
    EXPECT_EQ(code_search(0x02, command, -5), -1);
    EXPECT_EQ(code_search(0xFB, command, 89), -1) << "only the first entries rows are searched";
    EXPECT_EQ(code_search(0xFB, command, COMMAND_ENTRIES), 89);
}

TEST(CodeSearch, TablesAreSearchedApartSoSharedCodesKeepTheirMeanings) {
    EXPECT_EQ(command[static_cast<std::size_t>(code_search(0x01, command, COMMAND_ENTRIES))].keyword, "");
    EXPECT_EQ(operator_table[static_cast<std::size_t>(code_search(0x01, operator_table, OPERATOR_ENTRIES))].keyword,
              "$");
    EXPECT_EQ(modifier[static_cast<std::size_t>(code_search(0x7C, modifier, MODIFIER_ENTRIES))].keyword, "ALIAS");
    EXPECT_EQ(function[static_cast<std::size_t>(code_search(0x7C, function, FUNCTION_ENTRIES))].keyword, "ALIAS(");
}

TEST(OperatorTable, RenderingRowsFollowTheOperatorRows) {
    for (std::size_t i = 0; i < operator_table.size(); ++i) {
        EXPECT_EQ(op_data[i].symbol, operator_table[i].keyword) << i;
        const bool two_operands = op_data[i].lex_type == operand_count::two;
        EXPECT_EQ(op_data[i].prefix_2.empty(), !two_operands) << i;
    }
    // No code is both an operator and a function: the token writer relies on it.
    for (const keyword& op : operator_table) EXPECT_EQ(code_search(op.opcode, function, FUNCTION_ENTRIES), -1);
}

}  // namespace
}  // namespace keldrave
