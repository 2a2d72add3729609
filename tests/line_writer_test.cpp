// The blank between items, the indentation, the column-72 continuation, and
// each fused write of the line sink against the composed form it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "output/line_sink.h"
#include "reconstruct/line_decoder.h"
#include "reconstruct/line_writer.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

// Items as the decoders hand them over, and the text that results.
struct spacing_case {
    const char* what;
    // The record bytes handed to the decoder; several lines can be joined into one case, as the
    // one with PARAMETERS and PRIVATE does.
    bytes code;
    // Name items refer to these by position, counted from 0, so the order matters. They are given
    // in capitals and are expected in small letters.
    std::vector<std::string> names;
    // The whole decoded source. Lines are parted by a line break, with none behind the last one.
    std::string text;
};

// Each case goes through the real decoders, so the write classes tested are those the decoders
// themselves set, not ones chosen by the test.
class Spacing : public ::testing::TestWithParam<spacing_case> {};

TEST_P(Spacing, BlanksFollowTheWriteClasses) {
    const spacing_case& c = GetParam();
    EXPECT_EQ(decode_records(c.code, c.names), c.text);
}

// The rows work as contrasts. Two expressions side by side get a blank, as in "? a b+1", while the
// items inside one expression get none: a, b, 2, times, plus comes out as "a+b*2". A clause has a
// blank on both sides and a list comma on neither. Behind PUBLIC, PRIVATE and DIMENSION the items
// follow each other directly, which is why a name and an expression without a comma are expected
// as "PRIVATE ab".
INSTANTIATE_TEST_SUITE_P(
    Items, Spacing,
    ::testing::Values(
        spacing_case{"name after the command word", record(OPCODE_USE, {name_item(0)}), {"CUSTOMER"}, "USE customer"},
        spacing_case{"expression, clause, clause-list comma",
                     record(OPCODE_STORE, {expr({byte_const(1, 0)}), code_byte(CLAUSE_TO), name_item(0),
                                           code_byte(CLAUSE_LIST_COMMA), name_item(1)}),
                     {"A", "B"},
                     "STORE 0 TO a,b"},
        spacing_case{"expressions around a comma and a clause",
                     record(OPCODE_AT, {expr({byte_const(1, 5)}), code_byte(CLAUSE_LIST_COMMA),
                                        expr({byte_const(2, 10)}), code_byte(CLAUSE_SAY), expr({name_item(0)})}),
                     {"NAME"},
                     "@ 5,10 SAY name"},
        spacing_case{"items of one expression",
                     record(OPCODE_PRINT, {expr({name_item(0), name_item(1), byte_const(1, 2),
                                                 code_byte(OPERATOR_TIMES), code_byte(OPERATOR_PLUS)})}),
                     {"A", "B"},
                     "? a+b*2"},
        spacing_case{"two expressions with nothing between them",
                     record(OPCODE_PRINT,
                            {expr({name_item(0)}), expr({name_item(1), byte_const(1, 1), code_byte(OPERATOR_PLUS)})}),
                     {"A", "B"},
                     "? a b+1"},
        spacing_case{"bare line: name, operator item, expression",
                     record(OPCODE_BARE, {name_item(0), code_byte(OPERATOR_EQUALS), expr({byte_const(1, 5)})}),
                     {"X"},
                     "x = 5"},
        spacing_case{
            "declaration line without blanks between items",
            record(OPCODE_DIMENSION, {call_name(0), expr({byte_const(2, 10)}), code_byte(OPERATOR_PARENTHESIS)}),
            {"A"},
            "DIMENSION a(10)"},
        spacing_case{"declaration list",
                     record(OPCODE_PUBLIC, {name_item(0), code_byte(CLAUSE_LIST_COMMA), name_item(1)}),
                     {"A", "B"},
                     "PUBLIC a,b"},
        spacing_case{
            "two clauses", record(OPCODE_SET, {code_byte(CLAUSE_TALK), code_byte(CLAUSE_OFF)}), {}, "SET TALK OFF"},
        spacing_case{"clause after a bare line",
                     record(OPCODE_BARE, {name_item(0), code_byte(CLAUSE_TO), name_item(0)}),
                     {"X"},
                     "x TO x"},
        spacing_case{"PARAMETERS and PRIVATE keep the blank after the word",
                     records({record(OPCODE_PARAMETERS, {name_item(0), code_byte(CLAUSE_LIST_COMMA), name_item(1)}),
                              record(OPCODE_PRIVATE, {name_item(0), expr({name_item(1)})})}),
                     {"A", "B"},
                     "PARAMETERS a,b\nPRIVATE ab"}));

// Writes items straight through the writer from a chosen state.
class Writer : public ::testing::Test {
protected:
    // Each test starts from a reset writer and then sets only the level, column or last class it
    // is about; the other values come from this reset.
    void SetUp() override { reset_line_writer(o); }
    // Takes one item through the separate steps. The class has to be set before write_space, which
    // decides on the blank from this class and that of the item before. The text comes last, so
    // the blank already counts in the column when the text is measured against the limit.
    void item(write_class what, std::string_view text) {
        o.current_write = what;
        write_space(o);
        set_write_string(o, text);
        write_formatted(o);
    }
    std::string text() { return out.text(); }
    captured_line out;
    // A reference into out, so out has to stay declared above it: members are initialised in the
    // order of their declaration.
    line_writer& o = out.line;
};

TEST_F(Writer, IndentationIsThreeBlanksALevelAndNothingBelowOne) {
    o.sink.indent_write_level = 2;
    indent(o.sink);
    EXPECT_EQ(text(), "      ");
    EXPECT_EQ(o.sink.line_length, 6);

    // The six blanks expected next are still those of the first call, as a level below one adds
    // none. The line length goes from 6 to 0, which shows that indent sets it and does not add to
    // it.
    o.sink.indent_write_level = -3;
    indent(o.sink);
    EXPECT_EQ(text(), "      ");
    EXPECT_EQ(o.sink.line_length, 0);
}

// The indentation and a line break with it, at the levels around those
// moved in one piece, and with the buffer about full.
TEST(Indentation, IsThreeBlanksALevelAtAnyDepthAndFill) {
    // The levels and the room left are chosen to meet: level 5 needs 15 blanks, or 16 bytes with
    // the line break, level 10 needs 30 or 31, and level 32 needs 96 or 97. Each of these is tried
    // with exactly enough room and with one byte too few. Level 70 needs 210 blanks, more than
    // each limited room in the list.
    for (const std::int16_t level : std::initializer_list<std::int16_t>{-1, 0, 1, 4, 5, 6, 10, 31, 32, 33, 70}) {
        for (const std::size_t left :
             std::initializer_list<std::size_t>{OUTPUT_BYTES, 98, 97, 96, 32, 31, 30, 17, 16, 15, 1, 0}) {
            // The clamp to 0 is needed for level -1: a negative count cast to std::size_t would
            // ask for an enormous string.
            const std::string blanks(static_cast<std::size_t>(std::max(0, level * INDENT_UNIT)), ' ');
            // Filler that leaves exactly the wanted room in the buffer; it is empty when the room
            // is the whole buffer.
            const std::string before(OUTPUT_BYTES - left, 'x');
            SCOPED_TRACE(testing::Message() << "level " << level << " with " << left << " left");
            captured_line indent;
            captured_line line_break;
            for (captured_line* c : {&indent, &line_break}) {
                if (left < OUTPUT_BYTES) write_raw(c->line.sink.buffer, before);
                c->line.sink.indent_write_level = level;
            }
            // The qualified name is needed because the local variable indent hides the function of
            // that name.
            keldrave::indent(indent.line.sink);
            break_line(line_break.line.sink);
            EXPECT_EQ(indent.text(), before + blanks);
            EXPECT_EQ(line_break.text(), before + "\n" + blanks);
            // Only the blanks count: neither the filler in front nor the line break may show up in
            // the line length.
            EXPECT_EQ(indent.line.sink.line_length, static_cast<std::int16_t>(blanks.size()));
            EXPECT_EQ(line_break.line.sink.line_length, static_cast<std::int16_t>(blanks.size()));
        }
    }
}

// The blank behind the command word brings the column to 71, and four more characters would make
// 75. So the line is closed with a semicolon, the level goes from 1 to 2, and the item starts
// behind six blanks, which leaves the column at 10.
TEST_F(Writer, AnItemPastColumn72GoesWholeOntoADeeperContinuationLine) {
    o.sink.indent_write_level = 1;
    o.sink.line_length = 70;
    o.last_write = write_class::command_word;
    item(write_class::operand, "abcd");
    EXPECT_EQ(text(), " ;\n      abcd");
    EXPECT_EQ(o.sink.line_length, 10);
    EXPECT_EQ(o.sink.indent_write_level, 2);
}

// The limit itself is still allowed: an operand gets no blank behind a comma, and 68 + 4 is 72.
// One column more would bring a continuation.
TEST_F(Writer, ASumOfExactly72StaysOnTheLine) {
    o.sink.line_length = 68;
    o.last_write = write_class::comma;
    item(write_class::operand, "abcd");
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(o.sink.line_length, 72);
}

// Three blanks and 70 characters make 73, so the line is broken although nothing but the
// indentation is on it. Behind the break 6 + 70 is 76, still past the limit, yet the item is
// written there and not broken again: an item gets at most one continuation, or a long one would
// never be written.
TEST_F(Writer, AnItemTooLongForAnyLineLeavesOnlyTheIndentationAndTheSemicolon) {
    o.sink.indent_write_level = 1;
    indent(o.sink);
    // The start class keeps write_space from putting a blank, so the semicolon follows the
    // indentation directly.
    o.last_write = write_class::start;
    item(write_class::operand, std::string(70, 'x'));
    EXPECT_EQ(text(), "   ;\n      " + std::string(70, 'x'));
    EXPECT_EQ(o.sink.line_length, 76);

    // Past column 72 even an empty item starts a further continuation.
    item(write_class::operand, "");
    EXPECT_EQ(text(), "   ;\n      " + std::string(70, 'x') + " ;\n         ");
    EXPECT_EQ(o.sink.indent_write_level, 3);
}

// The blank is written before the text is measured. It takes the column to 73, and when TO then
// does not fit, the blank already stands in front of the semicolon.
TEST_F(Writer, TheBlankBeforeTheSemicolonIsKept) {
    o.sink.line_length = 72;
    o.last_write = write_class::operand;
    item(write_class::clause, "TO");
    EXPECT_EQ(text(), " ;\n   TO");
}

// A continuation raises the level for the rest of its own source line only. After five
// continuations CLEAR has to be back at level 1 and ENDIF at level 0.
TEST(Continuation, TheNextSourceLineStartsAtItsOwnLevel) {
    // IF, then a ? line at level 1 listing one name 30 times, then CLEAR.
    bytes list;
    for (int i = 0; i < 30; ++i) {
        if (i > 0) list.push_back(CLAUSE_LIST_COMMA);
        const bytes n = name_item(0);
        list.insert(list.end(), n.begin(), n.end());
    }
    // The length byte counts the opcode and the items but not itself. With three bytes to a name
    // item this is 90 + 29 commas + 1 = 120, which fits in the one byte; a much longer list would
    // not.
    bytes print{static_cast<std::uint8_t>(list.size() + 1), OPCODE_PRINT};
    print.insert(print.end(), list.begin(), list.end());
    const std::string text = decode_records(
        records({record(OPCODE_IF, {expr({name_item(0)})}), print, record(OPCODE_CLEAR), record(OPCODE_ENDIF)}),
        {"ABCDEFGHIJ"});
    // Puts a comma behind each name, so the last name of the list, which has none, is added by
    // hand below. The counts follow from the column: "   ? " and six names with commas make 71,
    // six blanks and six names make exactly 72, and from nine blanks on only five names fit.
    const auto names = [](int count) {
        std::string row;
        for (int i = 0; i < count; ++i) row += "abcdefghij,";
        return row;
    };
    EXPECT_EQ(text,
              "IF abcdefghij\n"
              "   ? " +
                  names(6) +
                  ";\n"
                  "      " +
                  names(6) +
                  ";\n"
                  "         " +
                  names(5) +
                  ";\n"
                  "            " +
                  names(5) +
                  ";\n"
                  "               " +
                  names(5) +
                  ";\n"
                  "                  " +
                  names(2) +
                  "abcdefghij\n"
                  "   CLEAR\n"
                  "ENDIF");
}

// A line break with the next line's word writes and flushes what the line
// break and the word written one after the other do: at the levels and
// fills around the limits of the blanks' run and of the slack, for the
// shortest and the longest command words.
TEST(LineAndWord, WritesWhatTheBreakAndTheWordWriteOneAfterTheOther) {
    // Levels 18 and 19 lie on either side of the limit for the 16-character word: 54 + 16 is 70
    // and stays, 57 + 16 is 73 and is continued. From level 31 on the indentation alone is past
    // column 72, so even "?" goes onto a continuation.
    const std::int16_t levels[] = {-1, 0, 1, 5, 6, 18, 19, 20, 31, 32, 33, 40};
    const std::size_t room[] = {OUTPUT_BYTES, 200, 98, 97, 96, 80, 30, 17, 16, 1, 0};
    for (const std::string_view word : {"?", "PARAMETERS", "0123456789ABCDEF"}) {
        for (const std::int16_t level : levels) {
            for (const std::size_t left : room) {
                captured_line one;
                captured_line two;
                for (captured_line* c : {&one, &two}) {
                    write_raw(c->line.sink.buffer, std::string(OUTPUT_BYTES - left, 'x'));
                    c->line.sink.indent_write_level = level;
                    // A length left over from the line before. It must not count on the new line,
                    // so a fused write that kept it would show up in the comparison.
                    c->line.sink.line_length = 50;
                }
                const padded_text padded = pad(word);
                break_line_and_put(one.line.sink, padded);
                write_raw(two.line.sink.buffer, "\n");
                put(two.line.sink, std::string(blanks_of(level), ' '));
                // Set outright, because the column before the blanks was still the 50 of the old
                // line. put_continued below measures the word against this value.
                two.line.sink.line_length = static_cast<std::int16_t>(blanks_of(level));
                put_continued(two.line.sink, word);
                SCOPED_TRACE(testing::Message() << word << " at level " << level << " with " << left << " left");
                EXPECT_EQ(one.line.sink.line_length, two.line.sink.line_length);
                EXPECT_EQ(one.line.sink.indent_write_level, two.line.sink.indent_write_level);
                EXPECT_EQ(one.text(), two.text());
            }
        }
    }
}

// A padded item with its blank, written in one move where it fits on the
// line and in the buffer, writes and flushes what write_space and
// put_continued write one after the other: for every pair of classes at the
// columns around the line's limit, and at the fills around the buffer's.
struct spaced_case {
    // The class of the item before; together with the next one it decides whether a blank is due.
    write_class last;
    write_class what;
    // The column the item starts from, set on its own and not derived from the text in the buffer,
    // so each column can be paired with each fill.
    std::int16_t column;
    std::size_t left;  // room in the buffer
};

// Brings two writers into the same state, gives one the fused write and the other the separate
// steps, and compares everything that could affect the next item as well as the text.
void expect_spaced_as_apart(const spaced_case& c, std::string_view word) {
    captured_line one;
    captured_line two;
    for (captured_line* l : {&one, &two}) {
        if (c.left < OUTPUT_BYTES) write_raw(l->line.sink.buffer, std::string(OUTPUT_BYTES - c.left, 'x'));
        l->line.sink.line_length = c.column;
        l->line.last_write = c.last;
    }
    write_spaced(one.line, c.what, pad(word));
    // The separate steps read the class from the writer, so it is set first; write_spaced is
    // handed it as an argument.
    two.line.current_write = c.what;
    write_space(two.line);
    put_continued(two.line.sink, word);
    SCOPED_TRACE(testing::Message() << '"' << word << "\" class " << static_cast<int>(c.what) << " after "
                                    << static_cast<int>(c.last) << " at column " << c.column << " with " << c.left
                                    << " left");
    EXPECT_EQ(one.out.text(), two.out.text());  // the same flushes
    EXPECT_EQ(one.line.sink.line_length, two.line.sink.line_length);
    EXPECT_EQ(one.line.sink.indent_write_level, two.line.sink.indent_write_level);
    // These carry over to the next item. A difference here would leave this text right and make a
    // later blank wrong.
    EXPECT_EQ(one.line.last_write, two.line.last_write);
    EXPECT_EQ(one.line.last_exp, two.line.last_exp);
    EXPECT_EQ(one.text(), two.text());
}

TEST(SpacedPadded, WritesWhatTheBlankAndTheTextWriteOneAfterTheOther) {
    const write_class classes[] = {write_class::none,         write_class::clause, write_class::comma,
                                   write_class::command_word, write_class::bare,   write_class::operand,
                                   write_class::start};
    const write_class items[] = {write_class::clause, write_class::comma, write_class::operand};
    for (const std::string_view word : {"", "TO", "0123456789ABCDEF"}) {
        for (const write_class last : classes) {
            for (const write_class what : items) {
                // For the 16-character word, column 56 just fits without a blank (72) and fails
                // with one (73). For the empty word, columns 71 and 72 do the same, as only the
                // blank counts there. The two extremes of the 16-bit type check that the fused
                // test of the limit decides like the separate one even there.
                for (const std::int16_t column :
                     std::initializer_list<std::int16_t>{0, 56, 57, 62, 63, 71, 72, 73, 32767, -32768}) {
                    expect_spaced_as_apart({last, what, column, OUTPUT_BYTES}, word);
                }
            }
        }
        // An operand gets no blank behind a comma but one behind an operand, so these two cover
        // both forms. At column 0 the line's limit plays no part and only the buffer's end
        // matters: 17 bytes for the long word with its blank, 3 for TO with its blank.
        for (const write_class last : {write_class::comma, write_class::operand}) {
            for (const write_class what : items) {
                for (const std::size_t left : std::initializer_list<std::size_t>{18, 17, 16, 15, 3, 2, 1, 0}) {
                    expect_spaced_as_apart({last, what, 0, left}, word);
                }
            }
        }
    }
}

// Padded texts put one behind the other through a cursor write what
// put_continued writes for each on its own, which is what a plain write of
// its characters is, behind a continuation where the text passes its limit:
// at the columns around the limit, with and without one, and at the fills
// around the buffer's end, for texts within the slack and longer ones.
TEST(Cursor, WritesWhatEachTextWritesOnItsOwn) {
    const std::string long_text(300, 'y');
    for (const std::string_view text :
         {std::string_view(), std::string_view(")"), std::string_view("abc"), std::string_view("0123456789ABCDEF"),
          std::string_view("0123456789ABCDEFG"), std::string_view(long_text)}) {
        // The cast gives both values the same type, which a braced list in a range-for needs. With
        // NO_LIMIT no text is continued, whatever its column.
        for (const std::int32_t limit : {std::int32_t{LINE_LIMIT}, NO_LIMIT}) {
            // Chosen to end at or just past the limit: 56 + 16, 55 + 17, 69 + 3 and 71 + 1 all
            // make 72 and stay, and one column further each text is continued.
            for (const std::int16_t column : std::initializer_list<std::int16_t>{0, 55, 56, 69, 70, 71, 72, 73}) {
                for (const std::size_t left :
                     std::initializer_list<std::size_t>{OUTPUT_BYTES, 301, 300, 299, 18, 17, 16, 4, 3, 2, 1, 0}) {
                    captured_line one;
                    captured_line two;
                    for (captured_line* l : {&one, &two}) {
                        if (left < OUTPUT_BYTES) write_raw(l->line.sink.buffer, std::string(OUTPUT_BYTES - left, 'x'));
                        l->line.sink.line_length = column;
                    }
                    // Made for each text, so a longer one is cut to what a slot can hold; the cut
                    // copy is then not used, and the view is taken from the store instead.
                    const padded_text slot = pad(text.substr(0, SLACK_BYTES));
                    // Longer than the longest text by the slack, so that even 300 characters have
                    // SLACK_BYTES of the array behind them, as a padded view needs.
                    std::array<char, 300 + SLACK_BYTES> store{};
                    std::copy(text.begin(), text.end(), store.begin());
                    const padded_view padded =
                        text.size() <= SLACK_BYTES ? padded_view(slot) : padded_view::in(store, 0, text.size());
                    // The sink is compared only after close_cursor. Between opening and closing,
                    // writes go through the cursor, and the second text has to start from the
                    // column and the fill that the first one left in it.
                    sink_cursor k = open_cursor(one.line.sink);
                    put_continued(one.line.sink, k, padded, limit);
                    put_continued(one.line.sink, k, padded, limit);
                    close_cursor(one.line.sink, k);
                    for (int twice = 0; twice < 2; ++twice) {
                        // The composed form: one check, at most one continuation, then the text,
                        // whether or not it fits on the new line. The 300 characters pass the
                        // limit there too and are still written once.
                        if (!fits(two.line.sink, text.size(), limit)) continue_line(two.line.sink);
                        put(two.line.sink, text);
                    }
                    SCOPED_TRACE(testing::Message() << text.size() << " characters, limit " << limit << " at column "
                                                    << column << " with " << left << " left");
                    EXPECT_EQ(one.line.sink.line_length, two.line.sink.line_length);
                    EXPECT_EQ(one.line.sink.indent_write_level, two.line.sink.indent_write_level);
                    EXPECT_EQ(one.text(), two.text());
                }
            }
        }
    }
}

// A decoded expression comes out whole wherever the buffer's end falls in
// it: in front of, inside and behind each of its texts, a call's ")" (a
// text never continued) included.
TEST(Cursor, AnExpressionIsWrittenWholeAtEveryFillAroundTheBufferEnd) {
    // Operands come before their operators, and each mark stands where a call's arguments begin:
    // ABS closes the first, the called name f the second, and plus joins the two results.
    const bytes code = record(OPCODE_PRINT, {expr({mark(), name_item(0), code_byte(FUNCTION_ABS), mark(), name_item(1),
                                                   call_name(2), code_byte(OPERATOR_PLUS)})});
    const std::vector<name> names = loaded_names({"X", "Y", "F"});
    const std::string expected = "? ABS(x)+f(y)";
    // The expected text has 13 characters, so the room runs from 0, where the buffer is full
    // before the line begins, through 13, where it fits exactly, to 14 with one byte to spare.
    for (std::size_t left = 0; left <= expected.size() + 1; ++left) {
        captured_output out;
        block_decoder d(&out);
        const std::string before(OUTPUT_BYTES - left, 'x');
        write_raw(d.out.sink.buffer, before);
        decode_block(d, code, names);
        // Needed before the comparison: out holds only what has left the buffer, and the end of
        // the line may still be waiting in it.
        flush_output(d.out.sink.buffer);
        EXPECT_EQ(out.text(), before + expected) << left << " left";
    }
}

}  // namespace
}  // namespace keldrave::test
