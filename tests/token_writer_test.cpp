// The token writer: names, numbers with their stored widths, quoted and bare
// character constants, and operator and function codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "reconstruct/line_writer.h"
#include "reconstruct/token_writer.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

// Runs the token writer over single items built in memory and compares the text that comes out.
// The parameterised cases go through written(), which puts a case's settings into a line's state
// and calls write_token; the sweep over character constants goes mostly through operand_text(),
// which calls format_operand without a line. Both hand the item over in a heap block of exactly
// its size. Text too long for a line is expected whole behind a continuation, which the later
// tests build into their expected strings.
struct token_case {
    const char* what;
    bytes item;
    std::string text;
    // Copied to the line's token_flag. It decides whether a character constant gets delimiters;
    // outside an expression only FIND with a leading blank asks for them.
    bool in_expression = false;
    std::uint16_t opcode = OPCODE_PRINT;  // the line's command
};

// GoogleTest prints a failing case's parameter with this operator; without it the report would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const token_case& c) { return os << c.what; }

// A copy of an item in a block of exactly its size, as an item at the end
// of a loaded block lies: the address sanitizer catches a read past either
// end of it.
std::unique_ptr<std::uint8_t[]> alone(const bytes& item) {
    // The caller owns the block. Used as a temporary in a call, it lives until the full expression
    // ends, so the pointer from get() stays valid while the writer reads it.
    auto block = std::make_unique<std::uint8_t[]>(item.size());
    std::copy(item.begin(), item.end(), block.get());
    return block;
}

// Writes one item after a clause-list comma, so no blank goes in front of it.
std::string written(const token_case& c) {
    // Two names make index 2 the lowest one out of range. The second ends in a byte above 0x7F, to
    // show that such bytes pass through unchanged.
    std::vector<name> names(2);
    names[0].chars = {'t', 'o', 't', 'a', 'l'};
    names[1].chars = {'c', 'u', 's', 't', 'n', 'o', '\xC4'};
    captured_line out;
    line_writer& o = out.line;
    o.last_write = write_class::comma;
    o.token_flag = c.in_expression;
    o.command_opcode = static_cast<std::uint8_t>(c.opcode);
    write_token(o, alone(c.item).get(), names);
    return out.text();
}

class Tokens : public ::testing::TestWithParam<token_case> {};

// One body serves the three lists below: each token_case in them becomes a test of its own.
TEST_P(Tokens, AreWrittenAs) { EXPECT_EQ(written(GetParam()), GetParam().text); }

// The builders take the width first, then the decimals for a double, then the value. Width 6 with
// 2 decimals turns 3.14159 into "3.14", four characters, so two zeros go in front. Where the text
// is wider than its width, only a lone zero before the point is dropped: 0.5 at width 2 gives
// ".5", while 10.5 stays whole.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Tokens,
    ::testing::Values(token_case{"byte padded to its width", byte_const(3, 7), "007"},
                      token_case{"byte wider than width 1", byte_const(1, 7), "7"},
                      token_case{"byte with width 0", byte_const(0, 7), "7"},
                      token_case{"word padded", word_const(5, 1234), "01234"},
                      token_case{"word never cut", word_const(2, 65535), "65535"},
                      token_case{"double rounded to its decimals", double_const(6, 2, 3.14159), "003.14"},
                      token_case{"double without decimals", double_const(2, 0, 12.7), "13"},
                      token_case{"negative double: zeros after the sign", double_const(6, 1, -1.5), "-001.5"},
                      token_case{"double exactly as wide", double_const(3, 1, 0.5), "0.5"},
                      token_case{"double narrower than its text loses the zero", double_const(2, 1, 0.5), ".5"},
                      token_case{"negative double narrower than its text", double_const(2, 1, -0.5), "-.5"},
                      token_case{"hundredths narrower than their text", double_const(3, 2, 0.05), ".05"},
                      token_case{"no width at all drops the zero too", double_const(0, 6, 0.001), ".001000"},
                      token_case{"a wider number keeps its first digit", double_const(2, 1, 10.5), "10.5"},
                      token_case{"a zero-filled number keeps its zeros", double_const(5, 1, 0.5), "000.5"},
                      token_case{"double never in exponent form", double_const(0, 0, 1e20), "100000000000000000000"}));

// A bad index gives a placeholder rather than a failure, and a call still opens its parenthesis
// behind it, so the argument list that follows stays well formed.
INSTANTIATE_TEST_SUITE_P(Names, Tokens,
                         ::testing::Values(token_case{"name by index", name_item(0), "total"},
                                           token_case{"name bytes from 0x80 up kept", name_item(1), "custno\xC4"},
                                           token_case{"call name opens its list", call_name(1), "custno\xC4("},
                                           token_case{"index past the names", name_item(2), "?NAME?"},
                                           token_case{"call index past the names", call_name(0xFFFF), "?NAME?("}));

// Delimiters are tried in the order double quote, single quote, brackets, and the first that the
// text does not hold is taken. A text with all of them falls back to double quotes. The zero byte
// case passes its length of 5, since a std::string made from the bare literal would already end at
// the zero.
INSTANTIATE_TEST_SUITE_P(
    CharacterConstants, Tokens,
    ::testing::Values(token_case{"bare outside an expression", string_const(" a b "), " a b "},
                      token_case{"quoted inside an expression", string_const("abc"), "\"abc\"", true},
                      token_case{"empty inside an expression", string_const(""), "\"\"", true},
                      token_case{"holding a double quote", string_const("say \"A:\""), "'say \"A:\"'", true},
                      token_case{"holding both quotes", string_const("it's \"x\""), "[it's \"x\"]", true},
                      token_case{"holding every delimiter", string_const("\"'[]"), "\"\"'[]\"", true},
                      token_case{"cut at a zero byte", string_const(std::string("ab\0cd", 5)), "\"ab\"", true},
                      token_case{"FIND: leading blank quoted", string_const(" ab"), "\" ab\"", false, OPCODE_FIND},
                      token_case{"FIND: other constants bare", string_const("a b"), "a b", false, OPCODE_FIND},
                      token_case{"FIND: empty bare", string_const(""), "", false, OPCODE_FIND}));

// A lone code byte has no arguments behind it. The writer closes EOF( itself, whereas ABS( stays
// open.
INSTANTIATE_TEST_SUITE_P(
    Codes, Tokens,
    ::testing::Values(token_case{"operator's own text", code_byte(OPERATOR_EQUALS), "="},
                      token_case{"parenthesis operator", code_byte(OPERATOR_PARENTHESIS), ")"},
                      token_case{"logical operator keeps its blanks", code_byte(OPERATOR_NOT), " .NOT. "},
                      token_case{"variable-argument built-in gets its )", code_byte(FUNCTION_EOF), "EOF()"},
                      token_case{"RECCOUNT() as it stands", code_byte(FUNCTION_RECCOUNT), "RECCOUNT()"},
                      token_case{"built-in without arguments", code_byte(FUNCTION_DATE), "DATE()"},
                      token_case{"fixed-argument built-in", code_byte(FUNCTION_ABS), "ABS("},
                      token_case{"logical constant", code_byte(CONSTANT_TRUE), ".T."},
                      token_case{"code in no table", code_byte(0x00), ""}));

TEST(TokenWriter, ExtremeNumbersAreWrittenWholeOnAContinuationLine) {
    // Too long for any line, so each goes whole behind a continuation.
    const std::string continued = ";\n   ";
    const std::string text = written({"", double_const(255, 255, -1e300), ""});
    // An assertion that ends the test here, because substr below throws when the text is shorter
    // than the prefix.
    ASSERT_EQ(text.substr(0, continued.size()), continued);
    const std::string number = text.substr(continued.size());
    EXPECT_EQ(number.size(), 1u + 301u + 1u + 255u) << "sign, 301 digits, point, 255 decimals";
    // Only the leading digits are compared: 1e300 has no exact double, so the digits further on
    // are not all zeros.
    EXPECT_EQ(number.substr(0, 3), "-10");
    EXPECT_EQ(number.find('e'), std::string::npos);

    EXPECT_EQ(written({"", byte_const(255, 9), ""}), continued + std::string(254, '0') + "9");
}

// The text that an item has inside an expression.
std::string operand_text(const bytes& item) {
    // The returned length bounds the string, not a terminator in the array. The names are left
    // empty because the constants tested here refer to none.
    std::array<char, OPERAND_TEXT_ROOM> to{};
    return std::string(to.data(), format_operand(to, alone(item).get(), {}));
}

// A text written at the start of a line: one too long for it goes whole
// behind a continuation.
std::string on_a_line(const std::string& text) {
    // The limit is inclusive: a text of exactly LINE_LIMIT characters stays on the line, and one
    // more moves it. Delimiters count, so callers pass the quoted form.
    return text.size() > static_cast<std::size_t>(LINE_LIMIT) ? ";\n   " + text : text;
}

// Character constants are read in pieces whose bounds move with the length:
// every length, with a delimiter or a zero byte at every place.
TEST(TokenWriter, CharacterConstantsOfEveryLengthAreReadWhole) {
    for (std::size_t length = 0; length <= 255; ++length) {
        std::string text(length, ' ');
        // Letters only, so that each delimiter or zero byte in the text is one that the test put
        // there.
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(operand_text(string_const(text)), '"' + text + '"') << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string quote = text;
            quote[at] = '"';
            ASSERT_EQ(operand_text(string_const(quote)), '\'' + quote + '\'') << length << " at " << at;

            // The second quote goes to the mirrored place: length 5 with `at` 1 gives 3. The
            // middle of an odd length mirrors itself and would overwrite the first quote, so it is
            // left out. As `at` runs on, both orders of the two quotes occur.
            if (const std::size_t mirror = length - 1 - at; mirror != at) {
                std::string both = quote;
                both[mirror] = '\'';
                ASSERT_EQ(operand_text(string_const(both)), '[' + both + ']') << length << " at " << at;
                if (length >= 3) {
                    std::string every = both;
                    // Puts one bracket into the next free place, stepping over the mirror: length
                    // 4 with `at` 1 has its mirror at 2, so the bracket goes to 3. Three
                    // characters are needed for a free place to exist. Either bracket alone must
                    // rule out the bracket form, hence the alternation.
                    every[(at + 1) % length == mirror ? (at + 2) % length : (at + 1) % length] = at % 2 ? '[' : ']';
                    ASSERT_EQ(operand_text(string_const(every)), '"' + every + '"') << length << " at " << at;
                }
            }

            // Delimiters behind a zero byte are not part of the text.
            std::string cut = text;
            cut[at] = '\0';
            if (at + 1 < length) cut[at + 1] = '"';
            // Both quotes now lie behind the zero byte, as at 2 and 4 for length 5 with `at` 1. A
            // scan that ran past the zero would choose brackets instead of double quotes.
            if (at + 2 < length) cut[length - 1] = '\'';
            ASSERT_EQ(operand_text(string_const(cut)), '"' + text.substr(0, at) + '"') << length << " at " << at;
            if (at == length / 2) {
                // The expected line is measured on the text up to the zero byte, not on the stored
                // length, so a long constant cut short may still fit.
                EXPECT_EQ(written({"", string_const(cut), ""}), on_a_line(text.substr(0, at))) << "bare, " << length;
                EXPECT_EQ(written({"", string_const(cut), "", true}), on_a_line('"' + text.substr(0, at) + '"'))
                    << length;
            }
        }
        EXPECT_EQ(written({"", string_const(text), ""}), on_a_line(text)) << "bare, " << length;
    }
}

TEST(TokenWriter, ACodeInNoTableLeavesTheWriteClassesAlone) {
    captured_line out;
    line_writer& o = out.line;
    // Both fields are set beforehand so that any change the writer made to them would show.
    o.last_write = write_class::clause;
    o.last_exp = 4;
    const bytes unknown = code_byte(0x00);
    write_token(o, unknown.data(), {});
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(o.last_write, write_class::clause);
    EXPECT_EQ(o.last_exp, 4);
}

TEST(TokenWriter, AnEmptyBareConstantStillGetsItsBlank) {
    // Decodes a whole record instead of one item. One of the two blanks belongs to the empty
    // constant and the other to the name; the stored "X" is written in lower case.
    EXPECT_EQ(decode_records(record(OPCODE_PRINT, {string_const(""), name_item(0)}), {"X"}), "?  x");
}

}  // namespace
}  // namespace keldrave::test
