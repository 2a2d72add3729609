// Control characters in names never reach a source line, a comment or the
// console as they are: a name of the compiled file, a procedure name and a
// file name each show them as '?', while the bytes of strings and literal
// lines, which a program prints on purpose, are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "run/shown_path.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "support/process.h"
#include "support/scratch_directory.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

// Whether `text` holds a control character other than the line break.
bool has_control_other_than_newline(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\n') || byte == 0x7F;
    });
}

// A main program that stores a string with a printer escape into a name
// with a line break, then a procedure whose name clears the screen.
bytes program_with_control_names() {
    return fox_builder()
        .header(1)
        .block(records({record(OPCODE_STORE, {expr({string_const("\x1b(s3B")}), code_byte(CLAUSE_TO), name_item(0)}),
                        literal_line("\x1b[1m bold \x7f"), record(OPCODE_RETURN)}),
               {"X\nERASE\x7f"})
        .block(records({record(OPCODE_RETURN)}))
        .directory({"A\x1b[2Jb"})
        .data();
}

// A program decoded in memory under the given file names.
struct decoded {
    result r;
    std::string source;
    std::string console;
};

decoded decode_as(const bytes& program, std::string_view input_name, std::string_view output_name) {
    options how;
    how.input_name = input_name;
    how.output_name = output_name;
    how.date = 634053909;
    decoded run;
    run.r = decompile(program, how, run.source, run.console);
    return run;
}

TEST(ShownNames, ControlCharactersInNamesAreWrittenAsQuestionMarks) {
    const auto [r, source, console] = decode_as(program_with_control_names(), "x\nERASE ALL.fox", "o\rut.prg");
    ASSERT_EQ(r.status, status_complete) << console;

    const std::vector<std::string> lines = lines_of(source);
    EXPECT_EQ(lines.at(1), "*   o?ut.prg");
    EXPECT_TRUE(lines.at(2).starts_with("*   Formatted from x?ERASE ALL.fox by Keldrave - ")) << lines.at(2);
    EXPECT_NE(source.find("STORE \"\x1b(s3B\" TO x?erase?\n"), std::string::npos) << source;
    EXPECT_NE(source.find("\n\x1b[1m bold \x7f\n"), std::string::npos) << "a literal line keeps its bytes";
    EXPECT_NE(source.find("\nPROCEDURE a?[2jb\n"), std::string::npos) << source;
    EXPECT_TRUE(source.ends_with("\n*   EOF o?ut.prg")) << source;

    EXPECT_NE(console.find("Input  : x?ERASE ALL.fox\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Output : o?ut.prg\n"), std::string::npos) << console;
    EXPECT_NE(console.find("         x?ERASE ALL.fox contains "), std::string::npos) << console;
    EXPECT_NE(console.find("<Module a?[2jb contains "), std::string::npos) << console;
    EXPECT_FALSE(has_control_other_than_newline(console)) << console;
}

// A path shows its C0 controls, DEL and the C1 controls written in UTF-8
// as '?'; a letter beyond ASCII and a byte of 0x80 to 0x9F on its own (a
// letter in a DOS code page) are kept.
TEST(ShownNames, APathShowsEveryControlCharacterAsAQuestionMark) {
    const struct {
        std::string path;
        std::string shown;
    } cases[] = {
        {"a\x1b[2J\tb\x7f", "a?[2J?b?"},
        {"csi\xC2\x9B" "2J next\xC2\x80 last\xC2\x9F", "csi?2J next? last?"},
        {"caf\xC3\xA9 \xC2\xA0 \xC2\xA9", "caf\xC3\xA9 \xC2\xA0 \xC2\xA9"},
        {"dos \x82t\x82 \x9B", "dos \x82t\x82 \x9B"},
        {"cut \xC2", "cut \xC2"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown_path(c.path), c.shown) << c.path;
}

// Names read from the program keep their bytes from 0x80 up, 0x80 to 0x9F
// among them: in a DOS code page they are letters (0x82 is e acute).
TEST(ShownNames, NamesOfTheProgramKeepTheirLettersOfACodePage) {
    const bytes program = fox_builder()
                              .header(1)
                              .block(records({record(OPCODE_STORE, {expr({word_const(1, 1)}), code_byte(CLAUSE_TO),
                                                                    name_item(0)}),
                                              record(OPCODE_RETURN)}),
                                     {"CAF\x82\x9B"})
                              .block(records({record(OPCODE_RETURN)}))
                              .directory({"\x82T\x82"})
                              .data();
    const auto [r, source, console] = decode_as(program, "in.fox", "out.prg");
    ASSERT_EQ(r.status, status_complete) << console;
    EXPECT_NE(source.find("TO caf\x82\x9B\n"), std::string::npos) << source;
    EXPECT_NE(source.find("\nPROCEDURE \x82t\x82\n"), std::string::npos) << source;
    EXPECT_NE(console.find("<Module \x82t\x82 contains "), std::string::npos) << console;
}

class ShownFileNames : public scratch_directory {};

// A file name with a line break cannot add a line to the source, nor a
// line to batch mode's report.
TEST_F(ShownFileNames, ALineBreakInAFileNameAddsNoLine) {
    const std::string input = "x\nERASE *.*\n.fox";
    ASSERT_TRUE(fox_builder().header(0).block(records({record(OPCODE_RETURN)})).write(input));

    const process_result classic = run_process({keldrave_binary(), input, "out.prg"});
    ASSERT_EQ(classic.status, 0) << classic.out << classic.err;
    const std::string source = read_file("out.prg");
    EXPECT_EQ(source.find("\nERASE"), std::string::npos) << source;
    EXPECT_NE(source.find("Formatted from x?ERASE *.*?.fox by"), std::string::npos) << source;
    EXPECT_FALSE(has_control_other_than_newline(classic.out)) << classic.out;

    const process_result batch = run_process({keldrave_binary(), "-o", "src", input});
    ASSERT_EQ(batch.status, 0) << batch.out << batch.err;
    EXPECT_NE(batch.out.find("x?ERASE *.*?.fox  "), std::string::npos) << batch.out;
    for (const std::string& line : lines_of(batch.out)) EXPECT_FALSE(line.starts_with("ERASE")) << batch.out;
}

}  // namespace
}  // namespace keldrave::test
