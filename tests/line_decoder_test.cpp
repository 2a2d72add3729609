// The line decoder: line kinds, indentation, clause keywords, macro lines,
// expression gathering and records that do not fit their block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reconstruct/macro_text.h"
#include "support/fox_builder.h"

namespace keldrave::test {
namespace {

// Records of one block, its names, and the text the block decodes to.
struct block_case {
    const char* what;
    bytes code;
    std::vector<std::string> names;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const block_case& c) { return os << c.what; }

class Lines : public ::testing::TestWithParam<block_case> {};

TEST_P(Lines, DecodeTo) {
    const block_case& c = GetParam();
    EXPECT_EQ(decode_records(c.code, c.names), c.text);
}

// Opcodes and codes used by the cases, by name.
constexpr std::uint8_t IF = 0x25, ELSE = 0x1B, ENDIF = 0x1E, DO = 0x18, ENDDO = 0x1D, CASE = 0x0C,
                       OTHERWISE = 0x32, ENDCASE = 0x1C, STORE = 0x4A, SET = 0x47, QUIT = 0x38, PRINT = 0x02,
                       BARE = 0x54, USE = 0x51, CLEAR = 0x0E, CLOSE = 0x0F, FIND = 0x22, MACRO = 0x01;
constexpr std::uint8_t TO = 0x6C, WHILE = 0x73, CLAUSE_CASE = 0x20, GREATER = 0x11, PLUS = 0x06;

TEST(LineDecoder, WorkedExampleGivesItsNineLines) {
    const bytes block = records({
        record(SET, {code_byte(0x3E), code_byte(TO), name_item(0)}),
        record(IF, {expr({name_item(1), byte_const(1, 5), code_byte(GREATER)}), label(0x1234)}),
        record(STORE, {expr({byte_const(1, 0)}), code_byte(TO), name_item(1)}),
        record(ELSE, {label(0x1240)}),
        record(STORE, {expr({byte_const(1, 1)}), code_byte(TO), name_item(1)}),
        record(ENDIF),
        record(DO, {code_byte(WHILE), expr({code_byte(0xC7)}), label(0x0010)}),
        bytes{0x0F, 0x01, 0x55, 0x53, 0x45, 0x20, 0x20, 0x26, 0x64, 0x62, 0x66, 0xF9, 0x00, 0x07, 0x00, 0x00},
        record(ENDDO),
    });
    ASSERT_EQ(block[0], 0x06);  // the records are byte for byte those of the example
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

INSTANTIATE_TEST_SUITE_P(
    LineKinds, Lines,
    ::testing::Values(
        block_case{"an empty block", {}, {}, ""},
        block_case{"an opcode alone", record(QUIT), {}, "QUIT"},
        block_case{"an opcode without a command, even first", records({record(0x61, {name_item(0)}), record(QUIT)}),
                   {"X"}, "\nUNIDENTIFIED x\nQUIT"},
        block_case{"an unknown opcode changes no indentation",
                   records({record(IF, {expr({name_item(0)})}), record(0x7F), record(ENDIF)}), {"X"},
                   "IF x\n   UNIDENTIFIED\nENDIF"},
        block_case{"a bare line first writes nothing before its items",
                   records({record(BARE, {name_item(0), code_byte(0x10), expr({byte_const(1, 1)})}), record(BARE)}),
                   {"X"}, "x = 1\n"},
        block_case{"a literal line keeps its characters, blanks and all",
                   records({record(CLEAR), literal_line("  a  ;b "), record(QUIT)}), {}, "CLEAR\n  a  ;b \nQUIT"},
        block_case{"a literal line inside IF is indented once and never continued",
                   records({record(IF, {expr({name_item(0)})}), literal_line(std::string(90, '=')), record(ENDIF)}),
                   {"X"}, "IF x\n   " + std::string(90, '=') + "\nENDIF"},
        block_case{"a literal line drops zero bytes", literal_line(std::string("a\0b", 3)), {}, "ab"},
        block_case{"a code byte in no table is passed over, inside and outside",
                   record(PRINT, {code_byte(0x00), expr({name_item(0), code_byte(0x00), byte_const(1, 1), code_byte(PLUS)})}),
                   {"X"}, "? x+1"},
        block_case{"skip items and the clause comma leave no element",
                   record(PRINT, {expr({name_item(0), bytes{0xF3, 0x99}, code_byte(0xFE), code_byte(0x07), byte_const(1, 1),
                                        code_byte(PLUS)})}),
                   {"X"}, "? x+1"},
        block_case{"a clause code outside an expression, a function inside",
                   record(USE, {name_item(0), code_byte(0x7C), expr({mark(), byte_const(1, 1), code_byte(0x7C)})}), {"X"},
                   "USE x ALIAS ALIAS(1)"},
        block_case{"operators and functions outside an expression",
                   record(BARE, {name_item(0), code_byte(0x10), code_byte(0x35), code_byte(0x0A), code_byte(0xA9)}), {"X"},
                   "x = EOF()  .NOT.  RECCOUNT()"},
        block_case{"FIND quotes a constant that begins with a blank",
                   records({record(FIND, {string_const(" ab")}), record(FIND, {string_const("ab")}),
                            record(USE, {string_const(" ab")})}),
                   {}, "FIND \" ab\"\nFIND ab\nUSE  ab"}));

INSTANTIATE_TEST_SUITE_P(
    Indentation, Lines,
    ::testing::Values(
        block_case{"IF, ELSE and ENDIF nested in DO WHILE",
                   records({record(DO, {code_byte(WHILE), expr({name_item(0)})}), record(IF, {expr({name_item(0)})}),
                            record(QUIT), record(ELSE), record(QUIT), record(ENDIF), record(ENDDO)}),
                   {"X"}, "DO WHILE x\n   IF x\n      QUIT\n   ELSE\n      QUIT\n   ENDIF\nENDDO"},
        block_case{"DO CASE raises by two, CASE and OTHERWISE sit one level in",
                   records({record(DO, {code_byte(CLAUSE_CASE)}), record(CASE, {expr({name_item(0)})}), record(QUIT),
                            record(OTHERWISE), record(QUIT), record(ENDCASE), record(QUIT)}),
                   {"X"}, "DO CASE\n   CASE x\n      QUIT\n   OTHERWISE\n      QUIT\nENDCASE\nQUIT"},
        block_case{"a DO line without CASE or WHILE leaves the level",
                   records({record(DO, {name_item(0)}), record(QUIT)}), {"X"}, "DO x\nQUIT"},
        block_case{"unmatched closers go below zero and openers count up from there",
                   records({record(ENDIF), record(ENDDO), record(IF, {expr({name_item(0)})}), record(QUIT),
                            record(IF, {expr({name_item(0)})}), record(IF, {expr({name_item(0)})}), record(QUIT)}),
                   {"X"}, "ENDIF\nENDDO\nIF x\nQUIT\nIF x\nIF x\n   QUIT"}));

INSTANTIATE_TEST_SUITE_P(
    Clauses, Lines,
    ::testing::Values(
        block_case{"TYPE pairs with TYPEAHEAD under CLEAR and SET",
                   records({record(CLEAR, {code_byte(0x6F)}), record(SET, {code_byte(0x6F)}), record(USE, {code_byte(0x6F)})}), {},
                   "CLEAR TYPEAHEAD\nSET TYPEAHEAD\nUSE TYPE"},
        block_case{"FORM pairs with FORMAT under CLOSE and SET",
                   records({record(CLOSE, {code_byte(0x3E)}), record(SET, {code_byte(0x3E)}), record(0x3F, {code_byte(0x3E)})}), {},
                   "CLOSE FORMAT\nSET FORMAT\nREPORT FORM"},
        block_case{"DELIMITED and MEMORY pair only under SET",
                   records({record(SET, {code_byte(0x2F), code_byte(0x4D)}), record(CLEAR, {code_byte(0x2F), code_byte(0x4D)})}), {},
                   "SET DELIMITERS MEMOWIDTH\nCLEAR DELIMITED MEMORY"},
        block_case{"a repeated clause code takes its first row",
                   record(SET, {code_byte(0x44), code_byte(0x60), code_byte(0x57)}), {}, "SET INDEX SCREEN PRINT"},
        block_case{"labels are left out on CASE, ELSE, IF and OTHERWISE lines, kept inside expressions",
                   records({record(IF, {label(7), expr({word_const(2, 7)})}), record(ELSE, {label(7)}),
                            record(CASE, {label(7)}), record(OTHERWISE, {label(7)}), record(PRINT, {label(7)})}),
                   {}, "IF 07\nELSE\nCASE\nOTHERWISE\n   ? 7"},
        block_case{"on a DO line labels go only after CASE or WHILE",
                   records({record(DO, {label(5), code_byte(WHILE), label(6)}), record(DO, {label(5)})}), {},
                   "DO 5 WHILE\n   DO 5"}));

INSTANTIATE_TEST_SUITE_P(
    MacroLines, Lines,
    ::testing::Values(
        block_case{"runs of blanks become one, leading and trailing blanks go",
                   macro_line("   USE   &dbf  INDEX x  "), {}, "USE &dbf INDEX x"},
        block_case{"an embedded word group is left out",
                   bytes{0x0A, MACRO, 'S', 'K', 'I', 'P', 0xF9, 0x00, 0xF9, 0x01, 0x02, 0x00}, {}, "SKIP"},
        block_case{"a zero byte ends the text", macro_line(std::string("a b\0c", 5)), {}, "a b"},
        block_case{"blanks only write the line break alone", records({record(QUIT), macro_line("    ")}), {},
                   "QUIT\n"},
        block_case{"lower-case if counts as IF",
                   records({macro_line("if x"), record(QUIT), record(ENDIF)}), {}, "if x\n   QUIT\nENDIF"},
        block_case{"IF without a blank and a leading blank count as neither",
                   records({macro_line("IFX"), macro_line(" IF x"), record(QUIT)}), {}, "IFX\nIF x\nQUIT"},
        block_case{"CASE is written one level out",
                   records({record(DO, {code_byte(CLAUSE_CASE)}), macro_line("CASE &c"), record(QUIT), record(ENDCASE)}),
                   {}, "DO CASE\n   CASE &c\n      QUIT\nENDCASE"},
        block_case{"a long macro line is continued between its pieces",
                   macro_line(std::string(40, 'a') + " " + std::string(40, 'b')), {},
                   std::string(40, 'a') + " ;\n   " + std::string(40, 'b')}));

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
    std::size_t start;
    std::size_t end;
};

std::ostream& operator<<(std::ostream& os, const piece_case& c) {
    return os << '"' << c.text << "\" from " << c.start;
}

class MacroPieceEnd : public ::testing::TestWithParam<piece_case> {};

TEST_P(MacroPieceEnd, IsTheFirstBlankOutsideAString) {
    const piece_case& c = GetParam();
    EXPECT_EQ(macro_piece_end(c.text, c.start), c.end);
}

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

INSTANTIATE_TEST_SUITE_P(
    Expressions, Lines,
    ::testing::Values(
        block_case{"a second expression-begin drops what was gathered",
                   record(PRINT, {bytes{0xFC}, name_item(0), byte_const(1, 1), expr({name_item(1)})}), {"A", "B"},
                   "? b"},
        block_case{"an expression left open at the record's end is dropped",
                   records({record(PRINT, {bytes{0xFC}, name_item(0)}), record(PRINT, {name_item(1)})}), {"A", "B"},
                   "?\n? b"},
        block_case{"an expression-end outside an expression writes nothing",
                   records({record(PRINT, {expr({name_item(0)})}), record(PRINT, {code_byte(0xFD), name_item(1)})}),
                   {"A", "B"}, "? a\n? b"}));

// A full block (65,533 bytes) of QUIT lines whose last record claims 255
// bytes: a walk counted in 16 bits would wrap back into the block and
// never end.
bytes full_block_ending_in_a_long_record() {
    bytes code;
    for (int i = 0; i < 32765; ++i) code.insert(code.end(), {0x01, QUIT});
    code.insert(code.end(), {0xFF, QUIT, 0xFE});
    return code;
}

std::string quit_lines(int count) {
    std::string text = "QUIT";
    for (int i = 1; i < count; ++i) text += "\nQUIT";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    MalformedRecords, Lines,
    ::testing::Values(
        block_case{"a length byte of 0 reads its opcode again as the next length",
                   bytes{0x00, PRINT, QUIT}, {}, "?\nQUIT"},
        block_case{"an item that runs past its record is read whole and its bytes decoded again",
                   bytes{0x02, PRINT, 0xF7, 0x00, 0x00}, {"X"}, "? x\nUNIDENTIFIED"},
        block_case{"a record longer than the block keeps what lies within it",
                   bytes{0x40, PRINT, 0xF7, 0x00, 0x00}, {"X"}, "? x"},
        block_case{"an item cut by the block's end is not written", bytes{0x0C, PRINT, 0xF7, 0x00, 0x00, 0xFA, 0x01}, {"X"},
                   "? x"},
        block_case{"a character constant cut by the block's end is not written",
                   bytes{0x0C, PRINT, 0xFB, 0x09, 'a', 'b'}, {}, "?"},
        block_case{"an opcode past the block's end writes nothing",
                   records({record(QUIT), bytes{0x05}}), {}, "QUIT"},
        block_case{"a long record at the end of a full block ends the walk",
                   full_block_ending_in_a_long_record(), {}, quit_lines(32766)}));

}  // namespace
}  // namespace keldrave::test
