// The expression rebuilder: postfix element lists written as infix text
// after the command word IF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reconstruct/code_stream.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

// Names of the block, by index.
enum : std::uint16_t { a, b, c, name_, i, x, arr, tax, y, z, d, f };
// The order must match the enum above, since the enumerators are indices into this list: `arr` is
// 6 and picks "ARR". The names are stored in capitals while the expected lines have them in lower
// case, so each case also checks that variable names are lowered.
const std::vector<std::string> NAMES{"A", "B", "C", "NAME", "I", "X", "ARR", "TAX", "Y", "Z", "D", "F"};

bytes n(std::uint16_t index) { return name_item(index); }
// Passes 1 as the first argument, and every value given to it here has a single digit. The
// three-digit 100 in the ROUND case calls byte_const directly with 3.
bytes k(std::uint8_t value) { return byte_const(1, value); }
// Serves operators, built-in functions and the logical constants alike, as each is a code byte in
// the element list.
bytes op(std::uint8_t code) { return code_byte(code); }

// `source` only labels the case. The test feeds `elements`, in postfix order, to the decoder and
// compares the result with the whole of `line`, command word included.
struct expression_case {
    const char* source;
    bytes elements;
    std::string line;
};

// Lets GoogleTest print the label of a failing parameter instead of a dump of its raw bytes. It
// has to stay in the namespace of the struct to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const expression_case& e) { return os << e.source; }

class Expressions : public ::testing::TestWithParam<expression_case> {};

TEST_P(Expressions, RebuildAs) {
    const expression_case& e = GetParam();
    // The length byte counts what follows it: the opcode, the two expression delimiters and the
    // elements, hence the 3. An empty expression gives 3. The cast would wrap silently above 252
    // element bytes, so cases must stay short.
    const bytes line = join({bytes{static_cast<std::uint8_t>(e.elements.size() + 3), OPCODE_IF, CODE_EXPR_BEGIN},
                             e.elements, bytes{CODE_EXPR_END}});
    EXPECT_EQ(decode_records(line, NAMES), e.line);
}

// A call takes as arguments what was pushed since the nearest unclaimed mark. In STR(LEN(x),5),
// LEN claims the inner mark and leaves one operand, then 5 is pushed and STR claims the outer mark
// with two arguments. Parentheses come from their own operator, which wraps the operand before it,
// as in a b + () c * for (a+b)*c. The .NOT. text brings its own leading space, so two spaces
// follow IF.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Expressions,
    ::testing::Values(
        expression_case{"(a+b)*c",
                        join({n(a), n(b), op(OPERATOR_PLUS), op(OPERATOR_PARENTHESIS), n(c), op(OPERATOR_TIMES)}),
                        "IF (a+b)*c"},
        expression_case{"LEFT(name,3)", join({mark(), n(name_), k(3), op(FUNCTION_LEFT)}), "IF LEFT(name,3)"},
        expression_case{"arr(i,2)", join({mark(), n(i), k(2), call_name(arr)}), "IF arr(i,2)"},
        expression_case{".NOT. a=b", join({n(a), n(b), op(OPERATOR_EQUALS), op(OPERATOR_NOT)}), "IF  .NOT. a=b"},
        expression_case{"-a*b", join({n(a), op(OPERATOR_NEGATE), n(b), op(OPERATOR_TIMES)}), "IF -a*b"},
        expression_case{"a--b", join({n(a), n(b), op(OPERATOR_NEGATE), op(OPERATOR_MINUS)}), "IF a--b"},
        expression_case{"SUBSTR(name,2)", join({mark(), n(name_), k(2), op(FUNCTION_SUBSTR)}), "IF SUBSTR(name,2)"},
        expression_case{".NOT. EOF()", join({mark(), op(FUNCTION_EOF), op(OPERATOR_NOT)}), "IF  .NOT. EOF()"},
        expression_case{"STR(LEN(x),5)", join({mark(), mark(), n(x), op(FUNCTION_LEN), k(5), op(FUNCTION_STR)}),
                        "IF STR(LEN(x),5)"},
        expression_case{"tax()", join({mark(), call_name(tax)}), "IF tax()"},
        expression_case{"tax()+1", join({mark(), call_name(tax), k(1), op(OPERATOR_PLUS)}), "IF tax()+1"},
        expression_case{"IIF(a>1,UPPER(b),TRIM(c))",
                        join({mark(), n(a), k(1), op(OPERATOR_GREATER), mark(), n(b), op(FUNCTION_UPPER), mark(), n(c),
                              op(FUNCTION_TRIM), op(FUNCTION_IIF)}),
                        "IF IIF(a>1,UPPER(b),TRIM(c))"},
        expression_case{"a .AND. (b .OR. c)",
                        join({n(a), n(b), n(c), op(OPERATOR_OR), op(OPERATOR_PARENTHESIS), op(OPERATOR_AND)}),
                        "IF a .AND. (b .OR. c)"},
        expression_case{"DTOC(DATE())", join({mark(), mark(), op(FUNCTION_DATE), op(FUNCTION_DTOC)}),
                        "IF DTOC(DATE())"}));

// Nested calls that two separate pairing passes would get wrong.
INSTANTIATE_TEST_SUITE_P(
    NestedCalls, Expressions,
    ::testing::Values(
        expression_case{"STR(x,DAY(d+1))",
                        join({mark(), n(x), mark(), n(d), k(1), op(OPERATOR_PLUS), op(FUNCTION_DAY), op(FUNCTION_STR)}),
                        "IF STR(x,DAY(d+1))"},
        expression_case{"ROUND(a*tax(b)/100,4)",
                        join({mark(), n(a), mark(), n(b), call_name(tax), op(OPERATOR_TIMES), byte_const(3, 100),
                              op(OPERATOR_DIVIDE), k(4), op(FUNCTION_ROUND)}),
                        "IF ROUND(a*tax(b)/100,4)"},
        expression_case{"tax(.T.)", join({mark(), op(CONSTANT_TRUE), call_name(tax)}), "IF tax(.T.)"},
        expression_case{"tax(\"\",.F.,.F.)",
                        join({mark(), string_const(""), op(CONSTANT_FALSE), op(CONSTANT_FALSE), call_name(tax)}),
                        "IF tax(\"\",.F.,.F.)"},
        expression_case{"arr(y,z,LEFT(DATE(),2)) with one mark",
                        join({mark(), n(y), n(z), op(FUNCTION_DATE), k(2), op(FUNCTION_LEFT), call_name(arr)}),
                        "IF arr(y,z,LEFT(DATE(),2))"},
        expression_case{"STR(RECNO())", join({mark(), mark(), op(FUNCTION_RECNO), op(FUNCTION_STR)}),
                        "IF STR(RECNO())"},
        expression_case{"1+tax()", join({k(1), mark(), call_name(tax), op(OPERATOR_PLUS)}), "IF 1+tax()"},
        expression_case{"arr(tax())", join({mark(), mark(), call_name(tax), call_name(arr)}), "IF arr(tax())"},
        expression_case{"f(a,tax(),b)", join({mark(), n(a), mark(), call_name(tax), n(b), call_name(f)}),
                        "IF f(a,tax(),b)"}));

// Irregular lists must still give a line. Without a mark, SUBSTR still takes its three operands,
// whereas a call by name takes none, so the 1 after tax() stays the right side of the plus. An
// index beyond the names becomes ?NAME? and keeps its arguments. Text holding double quotes is
// delimited by single ones.
INSTANTIATE_TEST_SUITE_P(
    Edges, Expressions,
    ::testing::Values(
        expression_case{"an empty expression", {}, "IF"}, expression_case{"a single operand", n(a), "IF a"},
        expression_case{"nested parentheses", join({n(a), op(OPERATOR_PARENTHESIS), op(OPERATOR_PARENTHESIS)}),
                        "IF ((a))"},
        expression_case{"an unclaimed mark writes nothing", join({mark(), n(a), n(b), op(OPERATOR_PLUS)}), "IF a+b"},
        expression_case{"a constant holding a double quote", string_const("say \"A:\""), "IF 'say \"A:\"'"},
        expression_case{"RECCOUNT with an argument",
                        join({mark(), string_const("LINK"), op(FUNCTION_RECCOUNT), k(0), op(OPERATOR_GREATER)}),
                        "IF RECCOUNT(\"LINK\")>0"},
        expression_case{"RECCOUNT without one", join({mark(), op(FUNCTION_RECCOUNT)}), "IF RECCOUNT()"},
        expression_case{"a variable-argument call without a mark keeps its count",
                        join({n(name_), k(2), k(1), op(FUNCTION_SUBSTR)}), "IF SUBSTR(name,2,1)"},
        expression_case{"a name call without a mark is a call without arguments",
                        join({call_name(tax), k(1), op(OPERATOR_PLUS)}), "IF tax()+1"},
        expression_case{"a name call past the names", join({mark(), k(1), call_name(0x7777)}), "IF ?NAME?(1)"}));

// A ? line whose expression fills the line to column 72 exactly before
// its last ")": the names are added together and closed by `closer`.
std::string line_closed_at_72(std::initializer_list<std::uint16_t> indices, bytes opening, std::uint8_t closer) {
    bytes items = join({bytes{CODE_EXPR_BEGIN}, opening});
    bool first = true;
    // A plus needs two operands, so it follows each name but the first: three names give n0 n1 +
    // n2 +, a sum grouped from the left.
    for (const std::uint16_t index : indices) {
        items = join({items, name_item(index)});
        if (!first) items.push_back(OPERATOR_PLUS);
        first = false;
    }
    // Coming after the whole sum, the closer applies to all of it.
    items = join({items, bytes{closer, CODE_EXPR_END}});
    // `items` already holds both expression delimiters, so only the opcode is added to the length.
    const bytes line = join({bytes{static_cast<std::uint8_t>(items.size() + 1), OPCODE_PRINT}, items});
    // These names replace NAMES, so the indices mean lengths here: 0 is ten letters, 1 is nine and
    // 2 is three.
    return decode_records(line, {"ABCDEFGHIJ", "ABCDEFGHI", "ABC"});
}

// Both sums end at column 72: "? UPPER(" is 8 characters, plus 5 times 11, plus 9; "? (" is 3,
// plus 6 times 11, plus 3. The closing parenthesis would then stand in column 73. The call keeps
// it there, while the parenthesis operator breaks the line with a semicolon and puts it on the
// next one. Changing a name's length or the number of indices loses this exact fit.
TEST(Expressions, ACallsParenthesisMayPassColumn72AndTheParenthesisOperatorsMayNot) {
    const std::string ten = "abcdefghij+";
    EXPECT_EQ(line_closed_at_72({0, 0, 0, 0, 0, 1}, mark(), FUNCTION_UPPER),
              "? UPPER(" + ten + ten + ten + ten + ten + "abcdefghi)");
    EXPECT_EQ(line_closed_at_72({0, 0, 0, 0, 0, 0, 2}, {}, OPERATOR_PARENTHESIS),
              "? (" + ten + ten + ten + ten + ten + ten + "abc;\n   )");
}

}  // namespace
}  // namespace keldrave::test
