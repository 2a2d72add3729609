// The line decoder: line kinds, indentation, clause keywords, macro lines,
// expression gathering and records that do not fit their block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reconstruct/macro_text.h"
#include "reconstruct/code_stream.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

// Records of one block, its names, and the text the block decodes to.
struct block_case {
    const char* what;
    // The block's records back to back. Each starts with a length byte that counts the bytes after
    // it, opcode included, so {0x01, OPCODE_QUIT} is a whole record.
    bytes code;
    // Name items refer to this list by position, so name_item(0) takes the first entry. The tests
    // give the names in capitals and expect them in lower case in the text.
    std::vector<std::string> names;
    // The whole expected text, compared exactly. Lines are joined by a line break with none after
    // the last, so an expected text that ends in "\n" means that the last line is empty.
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description when a test
// fails. It must stay in the namespace of block_case, or the failure message falls back to a dump
// of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const block_case& c) { return os << c.what; }

// Holds no state of its own. The suites below that name this fixture all run the one test body
// under it, so a new case needs only a row, and a new suite needs a prefix not yet used with this
// fixture.
class Lines : public ::testing::TestWithParam<block_case> {};

TEST_P(Lines, DecodeTo) {
    const block_case& c = GetParam();
    EXPECT_EQ(decode_records(c.code, c.names), c.text);
}

// Takes one block through a paired clause word, a postfix expression, dropped labels, nested
// indentation and a macro line. The macro record is spelled out in raw bytes: 0x0F counts the 15
// bytes after it, the text is "USE  &dbf" with two blanks, and the four bytes from 0xF9 on are an
// embedded word group that leaves no text.
TEST(LineDecoder, WorkedExampleGivesItsNineLines) {
    const bytes block = records({
        record(OPCODE_SET, {code_byte(CLAUSE_FORM), code_byte(CLAUSE_TO), name_item(0)}),
        record(OPCODE_IF, {expr({name_item(1), byte_const(1, 5), code_byte(OPERATOR_GREATER)}), label(0x1234)}),
        record(OPCODE_STORE, {expr({byte_const(1, 0)}), code_byte(CLAUSE_TO), name_item(1)}),
        record(OPCODE_ELSE, {label(0x1240)}),
        record(OPCODE_STORE, {expr({byte_const(1, 1)}), code_byte(CLAUSE_TO), name_item(1)}),
        record(OPCODE_ENDIF),
        record(OPCODE_DO, {code_byte(CLAUSE_WHILE), expr({code_byte(CONSTANT_TRUE)}), label(0x0010)}),
        bytes{0x0F, 0x01, 0x55, 0x53, 0x45, 0x20, 0x20, 0x26, 0x64, 0x62, 0x66, 0xF9, 0x00, 0x07, 0x00, 0x00},
        record(OPCODE_ENDDO),
    });
    // The 6 is one opcode byte, two clause bytes and a three-byte name item; the length byte does
    // not count itself. As an ASSERT it stops the test here, so a change in the record builders is
    // not mistaken for a change in the decoder.
    ASSERT_EQ(block[0], 0x06);  // the records are byte for byte those of the example
    // Names resolve by position, so item 0 is scr and item 1 is n. The operands n and 5 come
    // before their operator in the record and are written around it as n>5, while the labels
    // 0x1234, 0x1240 and 0x0010 do not show in the text.
    EXPECT_EQ(decode_records(block, {"SCR", "N"}),
              "SET FORMAT TO scr\n"
              "IF n>5\n"
              "   STORE 0 TO n\n"
              "ELSE\n"
              "   STORE 1 TO n\n"
              "ENDIF\n"
              "DO WHILE .T.\n"
              "   USE &dbf\n"
              "ENDDO");
}

// A TEXT line is printed as it stands, so it comes back as its characters
// alone at any depth of IF: no indentation, its own leading blanks kept, no
// continuation however long; the lines around it are decoded exactly as
// they are without it.
class LiteralLineAtLevel : public ::testing::TestWithParam<int> {};

// Joins a number of records known only at run time. No separator is needed, because each record's
// length byte leads to the next one.
bytes concatenated(const std::vector<bytes>& parts) {
    bytes all;
    for (const bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Decodes the same block with and without the literal line and builds the expected text from the
// plain result. The test therefore needs no knowledge of how the surrounding lines are indented at
// a given depth, only that the literal line leaves them unchanged.
TEST_P(LiteralLineAtLevel, IsItsCharactersAloneAndLeavesTheLinesAroundIt) {
    const int level = GetParam();
    // 97 characters: 3 blanks, 14 of words and 80 dashes, which is well past the column 72 at
    // which a macro line is continued. The three leading blanks equal one indentation step, so
    // both a stripped and an added indentation would show.
    const std::string text = "   Press any key " + std::string(80, '-');
    std::vector<bytes> before;
    for (int i = 0; i < level; ++i) before.push_back(record(OPCODE_IF, {expr({name_item(0)})}));
    before.push_back(record(OPCODE_CLEAR));
    // The second CLEAR guarantees a line after the literal one, at the same depth as the first.
    // The ENDIF records then match the IF records one for one, so the block ends at the level
    // where it began.
    std::vector<bytes> after{record(OPCODE_CLEAR)};
    for (int i = 0; i < level; ++i) after.push_back(record(OPCODE_ENDIF));

    std::vector<bytes> without = before;
    without.insert(without.end(), after.begin(), after.end());
    std::vector<bytes> with = before;
    // The only difference between the two blocks; it has to go in after the first CLEAR and before
    // the second, where the expected text gets its extra line.
    with.push_back(literal_line(text));
    with.insert(with.end(), after.begin(), after.end());

    const std::string plain = decode_records(concatenated(without), {"X"});
    // The literal line stands between the two CLEAR lines of the plain text.
    const std::size_t first_clear = plain.find("CLEAR");
    // The break that ends the first CLEAR line. The IF lines before it read "IF x", so the search
    // for CLEAR cannot stop at one of them.
    const std::size_t line_end = plain.find('\n', first_clear);
    // Without a break there is no second line, and the insert below would throw std::out_of_range
    // for npos. The assertion turns that into an ordinary test failure.
    ASSERT_NE(line_end, std::string::npos);
    std::string expected = plain;
    // Inserting in front of the existing break, with a new break ahead of the text, gives CLEAR,
    // the literal line, then the old break and the second CLEAR line.
    expected.insert(line_end, "\n" + text);
    EXPECT_EQ(decode_records(concatenated(with), {"X"}), expected);
}

// No IF at all, one step of indentation, and 25 steps, where three blanks a step come to 75
// columns, more than the 72 of a continued line.
INSTANTIATE_TEST_SUITE_P(Levels, LiteralLineAtLevel, ::testing::Values(0, 1, 25));

// A line break belongs to the line that follows it, which is why a bare record without items at
// the end leaves "x = 1\n". A record whose opcode has no command writes its break even when it
// comes first. Inside an expression items are in postfix order: x, 1, plus becomes x+1, and a
// skipped item that left an element behind would upset the operands of the plus. The text with a
// zero byte is built with an explicit length, since a std::string made from the bare literal would
// end at the zero.
INSTANTIATE_TEST_SUITE_P(
    LineKinds, Lines,
    ::testing::Values(
        block_case{"an empty block", {}, {}, ""},
        block_case{"an opcode alone", record(OPCODE_QUIT), {}, "QUIT"},
        block_case{"an opcode without a command, even first",
                   records({record(0x61, {name_item(0)}), record(OPCODE_QUIT)}),
                   {"X"}, "\nUNIDENTIFIED x\nQUIT"},
        block_case{"an unknown opcode changes no indentation",
                   records({record(OPCODE_IF, {expr({name_item(0)})}), record(0x7F), record(OPCODE_ENDIF)}), {"X"},
                   "IF x\n   UNIDENTIFIED\nENDIF"},
        block_case{"a bare line first writes nothing before its items",
                   records({record(OPCODE_BARE, {name_item(0), code_byte(OPERATOR_EQUALS), expr({byte_const(1, 1)})}),
                            record(OPCODE_BARE)}),
                   {"X"}, "x = 1\n"},
        block_case{"a literal line keeps its characters, blanks and all",
                   records({record(OPCODE_CLEAR), literal_line("  a  ;b "), record(OPCODE_QUIT)}), {},
                   "CLEAR\n  a  ;b \nQUIT"},
        block_case{"a literal line inside IF is not indented and never continued",
                   records({record(OPCODE_IF, {expr({name_item(0)})}), literal_line(std::string(90, '=')),
                            record(OPCODE_ENDIF)}),
                   {"X"}, "IF x\n" + std::string(90, '=') + "\nENDIF"},
        block_case{"a literal line drops zero bytes", literal_line(std::string("a\0b", 3)), {}, "ab"},
        block_case{"a code byte in no table is passed over, inside and outside",
                   record(OPCODE_PRINT, {code_byte(0x00), expr({name_item(0), code_byte(0x00), byte_const(1, 1),
                                                                code_byte(OPERATOR_PLUS)})}),
                   {"X"}, "? x+1"},
        block_case{"skip items and the clause comma leave no element",
                   record(OPCODE_PRINT, {expr({name_item(0), bytes{0xF3, 0x99}, code_byte(CODE_SKIP_ONE),
                                               code_byte(CLAUSE_LIST_COMMA), byte_const(1, 1),
                                               code_byte(OPERATOR_PLUS)})}),
                   {"X"}, "? x+1"},
        block_case{"a clause code outside an expression, a function inside",
                   record(OPCODE_USE, {name_item(0), code_byte(CLAUSE_ALIAS),
                                       expr({mark(), byte_const(1, 1), code_byte(FUNCTION_ALIAS)})}),
                   {"X"}, "USE x ALIAS ALIAS(1)"},
        block_case{"operators and functions outside an expression",
                   record(OPCODE_BARE, {name_item(0), code_byte(OPERATOR_EQUALS), code_byte(FUNCTION_EOF),
                                        code_byte(OPERATOR_NOT), code_byte(FUNCTION_RECCOUNT)}),
                   {"X"}, "x = EOF()  .NOT.  RECCOUNT()"},
        block_case{"FIND quotes a constant that begins with a blank",
                   records({record(OPCODE_FIND, {string_const(" ab")}), record(OPCODE_FIND, {string_const("ab")}),
                            record(OPCODE_USE, {string_const(" ab")})}),
                   {}, "FIND \" ab\"\nFIND ab\nUSE  ab"}));

// One level is three blanks. An opener is written first and raises the level afterwards; a closer
// lowers it before it is written. DO CASE goes from 0 to 2, CASE is written at 1, its body at 2,
// and ENDCASE takes both levels back. The last case shows that the level is not held at zero: two
// closers bring it to -2, the first IF makes it -1, the next 0 and the third 1, so only the final
// QUIT is indented. Holding it at zero would indent the first QUIT as well.
INSTANTIATE_TEST_SUITE_P(
    Indentation, Lines,
    ::testing::Values(
        block_case{"IF, ELSE and ENDIF nested in DO WHILE",
                   records({record(OPCODE_DO, {code_byte(CLAUSE_WHILE), expr({name_item(0)})}),
                            record(OPCODE_IF, {expr({name_item(0)})}), record(OPCODE_QUIT), record(OPCODE_ELSE),
                            record(OPCODE_QUIT), record(OPCODE_ENDIF), record(OPCODE_ENDDO)}),
                   {"X"}, "DO WHILE x\n   IF x\n      QUIT\n   ELSE\n      QUIT\n   ENDIF\nENDDO"},
        block_case{"DO CASE raises by two, CASE and OTHERWISE sit one level in",
                   records({record(OPCODE_DO, {code_byte(CLAUSE_CASE)}), record(OPCODE_CASE, {expr({name_item(0)})}),
                            record(OPCODE_QUIT), record(OPCODE_OTHERWISE), record(OPCODE_QUIT), record(OPCODE_ENDCASE),
                            record(OPCODE_QUIT)}),
                   {"X"}, "DO CASE\n   CASE x\n      QUIT\n   OTHERWISE\n      QUIT\nENDCASE\nQUIT"},
        block_case{"a DO line without CASE or WHILE leaves the level",
                   records({record(OPCODE_DO, {name_item(0)}), record(OPCODE_QUIT)}), {"X"}, "DO x\nQUIT"},
        block_case{"unmatched closers go below zero and openers count up from there",
                   records({record(OPCODE_ENDIF), record(OPCODE_ENDDO), record(OPCODE_IF, {expr({name_item(0)})}),
                            record(OPCODE_QUIT), record(OPCODE_IF, {expr({name_item(0)})}),
                            record(OPCODE_IF, {expr({name_item(0)})}), record(OPCODE_QUIT)}),
                   {"X"}, "ENDIF\nENDDO\nIF x\nQUIT\nIF x\nIF x\n   QUIT"}));

// The same clause byte stands for two words, and the record's opcode picks one: CLAUSE_FORM is
// FORMAT under SET and CLOSE but FORM under REPORT. Whether a label is dropped depends on the
// opcode too, and on a DO line also on what has been read so far: label 5 comes before WHILE and
// is written, label 6 comes after it and is not. That WHILE also raises the level, hence the
// indented second DO. In the label case, 07 is the two-wide constant inside the expression, not
// the label.
INSTANTIATE_TEST_SUITE_P(
    Clauses, Lines,
    ::testing::Values(
        block_case{"TYPE pairs with TYPEAHEAD under CLEAR and SET",
                   records({record(OPCODE_CLEAR, {code_byte(CLAUSE_TYPE)}),
                            record(OPCODE_SET, {code_byte(CLAUSE_TYPE)}),
                            record(OPCODE_USE, {code_byte(CLAUSE_TYPE)})}), {},
                   "CLEAR TYPEAHEAD\nSET TYPEAHEAD\nUSE TYPE"},
        block_case{"FORM pairs with FORMAT under CLOSE and SET",
                   records({record(OPCODE_CLOSE, {code_byte(CLAUSE_FORM)}),
                            record(OPCODE_SET, {code_byte(CLAUSE_FORM)}),
                            record(OPCODE_REPORT, {code_byte(CLAUSE_FORM)})}), {},
                   "CLOSE FORMAT\nSET FORMAT\nREPORT FORM"},
        block_case{"DELIMITED and MEMORY pair only under SET",
                   records({record(OPCODE_SET, {code_byte(CLAUSE_DELIMITED), code_byte(CLAUSE_MEMORY)}),
                            record(OPCODE_CLEAR, {code_byte(CLAUSE_DELIMITED), code_byte(CLAUSE_MEMORY)})}), {},
                   "SET DELIMITERS MEMOWIDTH\nCLEAR DELIMITED MEMORY"},
        block_case{"a repeated clause code takes its first row",
                   record(OPCODE_SET, {code_byte(CLAUSE_INDEX), code_byte(CLAUSE_SCREEN), code_byte(CLAUSE_PRINT)}), {},
                   "SET INDEX SCREEN PRINT"},
        block_case{"labels are left out on CASE, ELSE, IF and OTHERWISE lines, kept inside expressions",
                   records({record(OPCODE_IF, {label(7), expr({word_const(2, 7)})}), record(OPCODE_ELSE, {label(7)}),
                            record(OPCODE_CASE, {label(7)}), record(OPCODE_OTHERWISE, {label(7)}),
                            record(OPCODE_PRINT, {label(7)})}),
                   {}, "IF 07\nELSE\nCASE\nOTHERWISE\n   ? 7"},
        block_case{"on a DO line labels go only after CASE or WHILE",
                   records({record(OPCODE_DO, {label(5), code_byte(CLAUSE_WHILE), label(6)}),
                            record(OPCODE_DO, {label(5)})}), {},
                   "DO 5 WHILE\n   DO 5"},
        block_case{"CASE and WHILE off a DO line change neither the level nor the labels",
                   records({record(OPCODE_SET, {code_byte(CLAUSE_CASE), label(5), code_byte(CLAUSE_WHILE), label(6)}),
                            record(OPCODE_QUIT)}), {},
                   "SET CASE 5 WHILE 6\nQUIT"}));

// A macro line holds text instead of codes, so its effect on the level is read from its first
// characters, before leading blanks are removed: " IF x" is written as "IF x" but opens nothing.
// The word after DO must end where WHIL or WHILE ends. In "whil(&x)" the parenthesis ends it and
// the loop opens; in "WHILE_" the underscore carries the word on and nothing opens. In the last
// case 40 + 1 + 40 characters do not fit in 72 columns, so the line is broken at the blank between
// the pieces.
INSTANTIATE_TEST_SUITE_P(
    MacroLines, Lines,
    ::testing::Values(
        block_case{"runs of blanks become one, leading and trailing blanks go",
                   macro_line("   USE   &dbf  INDEX x  "), {}, "USE &dbf INDEX x"},
        block_case{"an embedded word group is left out",
                   bytes{0x0A, OPCODE_MACRO, 'S', 'K', 'I', 'P', 0xF9, 0x00, 0xF9, 0x01, 0x02, 0x00}, {}, "SKIP"},
        block_case{"a zero byte ends the text", macro_line(std::string("a b\0c", 5)), {}, "a b"},
        block_case{"blanks only write the line break alone", records({record(OPCODE_QUIT), macro_line("    ")}), {},
                   "QUIT\n"},
        block_case{"lower-case if counts as IF",
                   records({macro_line("if x"), record(OPCODE_QUIT), record(OPCODE_ENDIF)}), {},
                   "if x\n   QUIT\nENDIF"},
        block_case{"IF without a blank and a leading blank count as neither",
                   records({macro_line("IFX"), macro_line(" IF x"), record(OPCODE_QUIT)}), {}, "IFX\nIF x\nQUIT"},
        block_case{"DO WHILE or DO WHIL as a whole word opens a loop",
                   records({macro_line("do  whil(&x)"), macro_line("DO WHILE &c"), record(OPCODE_QUIT),
                            record(OPCODE_ENDDO), record(OPCODE_ENDDO)}),
                   {}, "do whil(&x)\n   DO WHILE &c\n      QUIT\n   ENDDO\nENDDO"},
        block_case{"DO with a longer word, no blank or a leading blank opens nothing",
                   records({macro_line("DO whilex WITH &a"), macro_line("DOWHILE &c"), macro_line(" DO WHILE &c"),
                            macro_line("DO WHILE_ &c"), record(OPCODE_QUIT)}),
                   {}, "DO whilex WITH &a\nDOWHILE &c\nDO WHILE &c\nDO WHILE_ &c\nQUIT"},
        block_case{"CASE is written one level out",
                   records({record(OPCODE_DO, {code_byte(CLAUSE_CASE)}), macro_line("CASE &c"), record(OPCODE_QUIT),
                            record(OPCODE_ENDCASE)}),
                   {}, "DO CASE\n   CASE &c\n      QUIT\nENDCASE"},
        block_case{"a long macro line is continued between its pieces",
                   macro_line(std::string(40, 'a') + " " + std::string(40, 'b')), {},
                   std::string(40, 'a') + " ;\n   " + std::string(40, 'b')}));

// Text is split into pieces at blanks outside strings, and a piece is never divided. In the column
// 72 case, 40 characters, a blank and a 36-character string make 77, so the string moves down
// whole. The 84-character string fits on no line and still stays in one piece after the break. A
// word group contains zero bytes of its own, yet they do not end the text: the group is passed
// over as a unit, and the blanks on both sides of it remain as two.
INSTANTIATE_TEST_SUITE_P(
    MacroStrings, Lines,
    ::testing::Values(
        block_case{"blank runs inside a double-quoted string stay, outside they become one",
                   macro_line("?  \"a  b\"   x"), {}, "? \"a  b\" x"},
        block_case{"blank runs inside a single-quoted string stay", macro_line("?  'a   b'  x"), {}, "? 'a   b' x"},
        block_case{"blank runs inside a bracketed string stay", macro_line("?  [a    b]  x"), {}, "? [a    b] x"},
        block_case{"a string opened inside a word keeps its blanks with that word",
                   macro_line("x='a  b'+[c  d]   y"), {}, "x='a  b'+[c  d] y"},
        block_case{"a text without quotes is split as before", macro_line("USE  &dbf"), {}, "USE &dbf"},
        block_case{"a string that would cross column 72 goes whole onto the continuation line",
                   macro_line(std::string(40, 'a') + " \"one two  three four five six seven\"  b"), {},
                   std::string(40, 'a') + " ;\n   \"one two  three four five six seven\" b"},
        block_case{"a string longer than a line is written whole, never cut",
                   macro_line("X \"" + std::string(40, 'a') + "  " + std::string(40, 'b') + "\""), {},
                   "X ;\n   \"" + std::string(40, 'a') + "  " + std::string(40, 'b') + "\""},
        block_case{"an unclosed quote holds the rest of the text, trailing blanks too",
                   macro_line("?  'a  b  c  "), {}, "? 'a  b  c  "},
        block_case{"an unclosed bracket holds the rest of the text", macro_line("? [a  \"b  c"), {}, "? [a  \"b  c"},
        block_case{"a bracket inside a double-quoted string opens nothing",
                   macro_line("? \"a [b\"  c  d"), {}, "? \"a [b\" c d"},
        block_case{"quotes inside a bracketed string open nothing",
                   macro_line("? [say \"it's]  c  d"), {}, "? [say \"it's] c d"},
        block_case{"a closing bracket outside a string is an ordinary character",
                   macro_line("a]  'b  c'"), {}, "a] 'b  c'"},
        block_case{"an embedded word group inside a string is left out, the blanks around it kept",
                   macro_line(std::string("? \"a \xF9\x00\x07\x00 b\"", 12)), {}, "? \"a  b\""},
        block_case{"a zero byte ends the text inside a string too",
                   macro_line(std::string("? \"a  b\0c  d\"", 12)), {}, "? \"a  b"}));

// Where a piece of a macro line's text ends, for a piece starting at `start`.
struct piece_case {
    const char* text;
    // Must lie outside any string, at the start of a piece, because the search for the end begins
    // with no quote open.
    std::size_t start;
    // One past the piece's last character, and the text's length when no blank outside a string
    // follows. Further blanks are not skipped: in "USE  &dbf" the first piece ends at 3 and the
    // next starts at 5.
    std::size_t end;
};

// Shows the text and the start in a failure message, as several cases share a text or differ only
// in where they start.
std::ostream& operator<<(std::ostream& os, const piece_case& c) {
    return os << '"' << c.text << "\" from " << c.start;
}

// A fixture of its own, since its parameter is a piece_case and a fixture has a single parameter
// type.
class MacroPieceEnd : public ::testing::TestWithParam<piece_case> {};

TEST_P(MacroPieceEnd, IsTheFirstBlankOutsideAString) {
    const piece_case& c = GetParam();
    EXPECT_EQ(macro_piece_end(c.text, c.start), c.end);
}

// In "x='a b'+[c d] e" the blanks at 4 and 10 lie inside strings, so the piece runs on to the
// blank at 13. Brackets do not nest: in "[a [b] c" the ] at 5 closes the string opened at 0, and
// the blank at 6 ends the piece.
INSTANTIATE_TEST_SUITE_P(
    Pieces, MacroPieceEnd,
    ::testing::Values(piece_case{"USE  &dbf", 0, 3},           // a word ends at its blank
                      piece_case{"USE  &dbf", 5, 9},           // the last word ends with the text
                      piece_case{"", 0, 0},                    // an empty text
                      piece_case{"ab", 2, 2},                  // a start at the end
                      piece_case{"\"a  b\" c", 0, 6},          // blanks inside "" belong to the piece
                      piece_case{"'a  b' c", 0, 6},            // and inside ''
                      piece_case{"[a  b] c", 0, 6},            // and inside [], closed by ]
                      piece_case{"x='a b'+[c d] e", 0, 13},    // strings inside a word
                      piece_case{"\"a'b\" 'c\"d' x", 6, 11},   // each quote closes only itself
                      piece_case{"\"a [b\" c", 0, 6},          // [ inside "" opens nothing
                      piece_case{"[a \"b] c", 0, 6},           // " inside [] opens nothing
                      piece_case{"[a [b] c", 0, 6},            // the first ] closes [
                      piece_case{"a] b", 0, 2},                // ] outside a string is a character
                      piece_case{"a 'b  ", 2, 6},              // an unclosed string runs to the end
                      piece_case{"a \"b ]' c", 2, 9}));         // whatever it holds

// Items after an expression-begin are gathered and written only when the expression-end arrives.
// What is still gathered at a new begin or at the record's end is discarded and must not leak into
// the next line, so the second record prints b alone. A stray end must not write the previous
// expression a second time.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Lines,
    ::testing::Values(
        block_case{"a second expression-begin drops what was gathered",
                   record(OPCODE_PRINT, {bytes{CODE_EXPR_BEGIN}, name_item(0), byte_const(1, 1), expr({name_item(1)})}),
                   {"A", "B"},
                   "? b"},
        block_case{"an expression left open at the record's end is dropped",
                   records({record(OPCODE_PRINT, {bytes{CODE_EXPR_BEGIN}, name_item(0)}),
                            record(OPCODE_PRINT, {name_item(1)})}), {"A", "B"},
                   "?\n? b"},
        block_case{"an expression-end outside an expression writes nothing",
                   records({record(OPCODE_PRINT, {expr({name_item(0)})}),
                            record(OPCODE_PRINT, {code_byte(CODE_EXPR_END), name_item(1)})}),
                   {"A", "B"}, "? a\n? b"}));

// A full block (65,533 bytes) of QUIT lines whose last record claims 255
// bytes: a walk counted in 16 bits would wrap back into the block and
// never end.
bytes full_block_ending_in_a_long_record() {
    bytes code;
    // 32,765 records of two bytes fill offsets 0 to 65,529.
    for (int i = 0; i < 32765; ++i) code.insert(code.end(), {0x01, OPCODE_QUIT});
    // This length byte sits at offset 65,530, so the next record would start at 65,530 + 1 + 255 =
    // 65,786. Cut to 16 bits that is 250, the start of an earlier QUIT record, and the walk would
    // go round again.
    code.insert(code.end(), {0xFF, OPCODE_QUIT, 0xFE});
    return code;
}

// Expects a count of at least 1, because the first QUIT is written before the loop. Breaks go only
// between lines, as in the decoded text.
std::string quit_lines(int count) {
    std::string text = "QUIT";
    for (int i = 1; i < count; ++i) text += "\nQUIT";
    return text;
}

// The next record starts at the current offset plus 1 plus the length byte, however far the items
// were read. With length 0 the walk moves from 0 to 1, so the PRINT opcode serves as the next
// length and QUIT as its opcode. With length 2 the name item is read through offset 4, but the
// walk resumes at 3, where the two zero bytes form a record with an unknown opcode. Items must fit
// in the block, not in their record; one cut by the block's end takes its whole open expression
// with it. The full block gives 32,765 lines plus the long record's own.
INSTANTIATE_TEST_SUITE_P(
    MalformedRecords, Lines,
    ::testing::Values(
        block_case{"a length byte of 0 reads its opcode again as the next length",
                   bytes{0x00, OPCODE_PRINT, OPCODE_QUIT}, {}, "?\nQUIT"},
        block_case{"an item that runs past its record is read whole and its bytes decoded again",
                   bytes{0x02, OPCODE_PRINT, CODE_NAME, 0x00, 0x00}, {"X"}, "? x\nUNIDENTIFIED"},
        block_case{"a record longer than the block keeps what lies within it",
                   bytes{0x40, OPCODE_PRINT, CODE_NAME, 0x00, 0x00}, {"X"}, "? x"},
        block_case{"an item cut by the block's end is not written",
                   bytes{0x0C, OPCODE_PRINT, CODE_NAME, 0x00, 0x00, CODE_DOUBLE, 0x01}, {"X"},
                   "? x"},
        block_case{"an expression with an item cut by the block's end is not written",
                   bytes{0x0C, OPCODE_PRINT, CODE_NAME, 0x00, 0x00, CODE_EXPR_BEGIN, CODE_NAME, 0x00, 0x00, CODE_DOUBLE,
                         0x01},
                   {"X"}, "? x"},
        block_case{"a character constant cut by the block's end is not written",
                   bytes{0x0C, OPCODE_PRINT, CODE_STRING, 0x09, 'a', 'b'}, {}, "?"},
        block_case{"an opcode past the block's end writes nothing",
                   records({record(OPCODE_QUIT), bytes{0x05}}), {}, "QUIT"},
        block_case{"a long record at the end of a full block ends the walk",
                   full_block_ending_in_a_long_record(), {}, quit_lines(32766)}));

}  // namespace
}  // namespace keldrave::test
