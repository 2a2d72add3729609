// Salvage of damaged files: one table of faults with the lines that come
// back, the transcript's last message and the status; the property that a
// cut anywhere leaves every block before it as the whole file gives it; and
// the command's own run, which must not overwrite a compiled program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "support/process.h"

namespace keldrave::test {
namespace {

namespace fs = std::filesystem;

// These codes are written by hand into the records below, so the tests state the input bytes
// themselves.
constexpr std::uint8_t PRINT_LINE = 0x02, STORE = 0x4A, RETURN = 0x42, TO = 0x6C;

// A main program and two procedures, each with one name, and the offsets
// at which each block ends.
struct sample_file {
    // The complete file image: header, three blocks, any bytes in between, then the directory.
    bytes data;
    std::vector<std::size_t> block_ends;  // behind each block's names
    // The code begins two bytes behind each of these offsets, since the stored length takes two
    // bytes.
    std::size_t block_starts[3] = {};     // of each block's stored length
};

// Name items are indexes into the names of the same block, so item 0 prints as "a" here because
// the main block is built with the name "A". The code is 13 bytes long, and the expected "1 of 13
// code bytes missing" depends on that size.
const bytes MAIN_CODE =
    records({record(STORE, {expr({byte_const(1, 1)}), code_byte(TO), name_item(0)}), record(RETURN)});
// Shared by both procedures: item 0 resolves to TOTAL in one block and COUNT in the other, so a
// name taken from the wrong block would show up in the output. The code is 9 bytes long.
const bytes PRINT_CODE = records({record(PRINT_LINE, {expr({name_item(0)})}), record(RETURN)});

// The sample's parts, with room for a different header count, a different
// directory and bytes between the blocks and the directory.
sample_file sample(std::uint16_t count = 2, const std::vector<std::string>& directory = {"SHOWTOTAL", "SHOWCOUNT"},
                   const bytes& between = {}) {
    // The header count covers the procedures only, so the default of 2 goes with three blocks.
    // Offsets are read from the builder's size before and after each block, and so follow the
    // builder's layout by themselves.
    sample_file s;
    fox_builder fox;
    fox.header(count);
    s.block_starts[0] = fox.data().size();
    fox.block(MAIN_CODE, {"A"});
    s.block_ends.push_back(fox.data().size());
    s.block_starts[1] = fox.data().size();
    fox.block(PRINT_CODE, {"TOTAL"});
    s.block_ends.push_back(fox.data().size());
    s.block_starts[2] = fox.data().size();
    fox.block(PRINT_CODE, {"COUNT"});
    s.block_ends.push_back(fox.data().size());
    fox.raw(between).directory(directory);
    s.data = fox.data();
    return s;
}

// A cut file is simply a prefix of the whole one. n must not exceed data.size(), or the end
// iterator would run past the buffer; the cast gives the signed offset that iterators take.
bytes first(const bytes& data, std::size_t n) { return bytes(data.begin(), data.begin() + static_cast<long>(n)); }

struct salvaged {
    salvage_result result;
    std::string source;
    std::string console;
};

// Runs salvage in memory with fixed names and a fixed date, so the result depends on the input
// bytes alone. The output name reappears in the source's closing line, which EOF_LINE must match.
salvaged salvage_bytes(const bytes& file) {
    memory_input in(file);
    captured_output source;
    captured_output console;
    options how;
    how.input_name = "in.fox";
    how.output_name = "out.prg";
    how.date = 634053909;
    salvaged s;
    s.result = salvage(in, how, source, console);
    s.source = source.text();
    s.console = console.text();
    return s;
}

// The source behind its header comment.
std::string body(const std::string& source) {
    // The first line holding only an asterisk closes the header comment. The three characters of
    // the marker are skipped, so the result starts at the first program line; text without the
    // marker, such as an empty source, comes back unchanged.
    const std::size_t end = source.find("\n*\n");
    return end == std::string::npos ? source : source.substr(end + 3);
}

const std::string MAIN_LINES = "STORE 1 TO a\nRETURN";
// Starts with a newline because it is appended directly to the last program line, which has none
// of its own in the expected texts.
const std::string EOF_LINE = "\n*   EOF out.prg";

// The status is 0 only for the row that loses nothing; each loss, even one altered character in a
// procedure name, gives 12. The last message is stored without the dots and full stop the
// transcript puts round it.
struct salvage_case {
    std::string fault;
    bytes input;
    int status;
    std::string last_message;
    std::string lines;        // the source behind its header comment; empty: no source at all
    std::string console_has;  // a note the transcript must hold, if any
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the fault's
// description and not a dump of the struct.
std::ostream& operator<<(std::ostream& os, const salvage_case& c) { return os << c.fault; }

std::vector<salvage_case> cases() {
    const sample_file s = sample();
    // Both code offsets skip the two-byte length. Cutting at main_code + 12 leaves 12 of 13 bytes:
    // the STORE record is whole and comes back, while the RETURN record is lost. Cutting at
    // third_code + 3 leaves 3 of 9 bytes, less than one record, so only the PROCEDURE line and the
    // note remain.
    const std::size_t main_code = s.block_starts[0] + 2;
    const std::size_t third_code = s.block_starts[2] + 2;
    // Counted back from the block's end: 14 bytes is what lies behind the code for the single name
    // TOTAL. Another name length in the sample would need another number here.
    const std::size_t second_names = s.block_ends[1] - 14;
    // Neutral names are numbered by block, with the main program as block 0, so the first
    // procedure is procedure_1. The names inside the code, total and count, are still right
    // because they come from each block and not from the directory.
    const std::string neutral = "\n\nPROCEDURE procedure_1\n? total\nRETURN\n\nPROCEDURE procedure_2\n? count\nRETURN";
    const std::string not_fit = "Warning - the procedure directory does not fit the file: procedures get neutral names";
    // The header still announces two procedures although no directory is written.
    const sample_file no_directory = sample(2, {});
    // The third block is replaced by a bare length of 0. The two blocks before it are whole and
    // must come back, but the directory behind it is not used, so the names turn neutral.
    fox_builder zero_length;
    zero_length.header(2)
        .block(MAIN_CODE, {"A"})
        .block(PRINT_CODE, {"TOTAL"})
        .length(0)
        .directory({"SHOWTOTAL", "SHOWCOUNT"});

    // The total in the messages is the header count plus the main program, so a cut in block 0
    // reports 1 block in part and 2 lost. Where the header says 1 but three whole blocks are
    // found, the total is the 3 found.
    return {
        {"whole file", s.data, 0, "Salvaged 3 of 3 blocks whole; nothing lost",
         MAIN_LINES + "\n\nPROCEDURE showtotal\n? total\nRETURN\n\nPROCEDURE showcount\n? count\nRETURN" + EOF_LINE,
         ""},
        {"cut inside block 0: its first record comes back, its names are lost", first(s.data, main_code + 12), 12,
         "Salvaged 0 of 3 blocks whole, 1 in part; lost: 1 code byte, 2 blocks",
         "STORE 1 TO ?NAME?\n*   Salvage: 1 of 13 code bytes missing, and the names block; the file ends here" +
             EOF_LINE,
         "Salvage - 1 of 13 code bytes missing"},
        {"cut inside a later block before its first whole record", first(s.data, third_code + 3), 12,
         "Salvaged 2 of 3 blocks whole, 1 in part; lost: 6 code bytes, the procedure names",
         MAIN_LINES +
             "\n\nPROCEDURE procedure_1\n? total\nRETURN\n\nPROCEDURE procedure_2\n"
             "*   Salvage: 6 of 9 code bytes missing, and the names block; the file ends here" +
             EOF_LINE,
         not_fit},
        {"cut inside a names block: the code comes back without its names", first(s.data, second_names + 4 + 5), 12,
         "Salvaged 1 of 3 blocks whole, 1 in part; lost: 1 name, 1 block, the procedure names",
         MAIN_LINES +
             "\n\nPROCEDURE procedure_1\n? ?NAME?\nRETURN\n*   Salvage: 1 of 1 names missing; the file ends here" +
             EOF_LINE,
         ""},
        {"cut inside a names block's trailer", first(s.data, second_names + 1), 12,
         "Salvaged 1 of 3 blocks whole, 1 in part; lost: a damaged block, 1 block, the procedure names",
         MAIN_LINES + "\n\nPROCEDURE procedure_1\n? ?NAME?\nRETURN\n*   Salvage: the file ends inside the names block" +
             EOF_LINE,
         ""},
        {"cut inside the directory: every block whole, neutral names", first(s.data, s.data.size() - 5), 12,
         "Salvaged 3 of 3 blocks whole; lost: the procedure names", MAIN_LINES + neutral + EOF_LINE, not_fit},
        {"no directory behind the blocks: it would begin inside them", no_directory.data, 12,
         "Salvaged 3 of 3 blocks whole; lost: the procedure names", MAIN_LINES + neutral + EOF_LINE, not_fit},
        {"control byte inside a directory name: written as ?", sample(2, {"SHOW\x07TOTAL", "SHOWCOUNT"}).data, 12,
         "Salvaged 3 of 3 blocks whole; lost: 1 name altered",
         MAIN_LINES + "\n\nPROCEDURE show?total\n? total\nRETURN\n\nPROCEDURE showcount\n? count\nRETURN" + EOF_LINE,
         "<Module show?total contains"},
        {"directory name that begins with a control byte: the directory is not used",
         sample(2, {"\x1b[2J", "SHOWCOUNT"}).data, 12, "Salvaged 3 of 3 blocks whole; lost: the procedure names",
         MAIN_LINES + neutral + EOF_LINE, "names that are not printable"},
        {"bytes between the last block and the directory", sample(2, {"SHOWTOTAL", "SHOWCOUNT"}, {0, 0, 0}).data, 12,
         "Salvaged 3 of 3 blocks whole; lost: 3 bytes outside any block",
         MAIN_LINES + "\n\nPROCEDURE showtotal\n? total\nRETURN\n\nPROCEDURE showcount\n? count\nRETURN" + EOF_LINE,
         "Warning - 3 bytes outside any block"},
        {"a whole block behind the count the header gives", sample(1, {"SHOWTOTAL"}).data, 12,
         "Salvaged 3 of 3 blocks whole; lost: the procedure names", MAIN_LINES + neutral + EOF_LINE,
         "does not describe the blocks found"},
        {"stored length 0 ends the walk", zero_length.data(), 12,
         "Salvaged 2 of 3 blocks whole, 1 in part; lost: a damaged block, the procedure names",
         MAIN_LINES +
             "\n\nPROCEDURE procedure_1\n? total\nRETURN\n\nPROCEDURE procedure_2\n"
             "*   Salvage: this block has no valid length (0)" +
             EOF_LINE,
         ""},
        {"empty file: nothing salvaged", {}, 12, "Nothing salvaged", "", "...Empty input file."},
        {"bad signature: nothing salvaged", fox_builder().header(0, 0x00).block(record(RETURN)).data(), 12,
         "Nothing salvaged", "", "not a compiled Foxbase program"},
        {"file cut inside the header: nothing salvaged", first(s.data, 20), 12, "Nothing salvaged", "",
         "Unexpected end of input file"},
    };
}

class SalvageFile : public ::testing::TestWithParam<salvage_case> {};

// The checks are EXPECTs, so one run reports each mismatch of a row: status, message, source and
// transcript.
TEST_P(SalvageFile, RecoversWhatIsThere) {
    const salvage_case& c = GetParam();
    const salvaged s = salvage_bytes(c.input);
    EXPECT_EQ(s.result.status, c.status);
    EXPECT_EQ(s.result.message, c.last_message);
    // The last message is the transcript's last line before its banner.
    EXPECT_TRUE(before_banner(s.console).ends_with("         ..." + c.last_message + ".\n\n\n")) << s.console;
    // With nothing salvaged the output must be completely empty, without even a header comment, so
    // the raw source is compared and not its body.
    if (c.lines.empty()) {
        EXPECT_EQ(s.source, "");
    } else {
        EXPECT_EQ(body(s.source), c.lines);
    }
    // An empty string only means that the row asks for no particular note; it does not prove that
    // the transcript has none.
    if (!c.console_has.empty()) {
        EXPECT_NE(s.console.find(c.console_has), std::string::npos) << s.console;
    }
    // Names from the file never put a control byte on the console.
    for (const char ch : s.console) EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\n') << s.console;
}

// GoogleTest needs a unique name for each row, so two rows must not have fault texts that
// test_name maps to the same result.
std::string case_name(const ::testing::TestParamInfo<salvage_case>& info) { return test_name(info.param.fault); }

INSTANTIATE_TEST_SUITE_P(Rows, SalvageFile, ::testing::ValuesIn(cases()), case_name);

// The source of each block: the main program's lines, then each procedure's
// lines behind its PROCEDURE line, up to the next block or the end.
std::vector<std::string> block_texts(const std::string& source) {
    // The PROCEDURE lines are left out on purpose: a cut file loses its directory and gets neutral
    // names, and its blocks must still compare equal to those of the whole file.
    std::vector<std::string> blocks;
    const std::string text = body(source);
    constexpr std::string_view PROCEDURE = "\n\nPROCEDURE ";
    std::size_t start = 0;
    for (;;) {
        const std::size_t next = text.find(PROCEDURE, start);
        // The last block has no PROCEDURE line behind it and ends at the first comment line, which
        // is either a salvage note or the closing EOF line.
        const std::size_t end = next != std::string::npos ? next : text.find("\n*   ", start);
        blocks.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (next == std::string::npos) break;
        // Moves to the end of the PROCEDURE line, and the increment below steps over its newline
        // to the procedure's first line.
        start = text.find('\n', next + PROCEDURE.size());
        if (start == std::string::npos) break;
        ++start;
    }
    return blocks;
}

TEST(Salvage, AWholeFileGivesTheClassicSourceByteForByte) {
    const bytes file = sample().data;
    const salvaged s = salvage_bytes(file);
    EXPECT_EQ(s.result.status, 0);
    // The reference is the ordinary run on the same bytes, and the header comment is compared too,
    // so both runs must agree on file names and date.
    EXPECT_EQ(s.source, run_bytes(file).output);
}

TEST(Salvage, EveryBlockBeforeACutComesBackAsFromTheWholeFile) {
    const sample_file s = sample();
    // The reference texts come from the ordinary run, not from salvage, so an error in salvage
    // cannot hide by appearing on both sides. The count of three also keeps the index into
    // block_ends below within range.
    const std::vector<std::string> whole = block_texts(run_bytes(s.data).output);
    ASSERT_EQ(whole.size(), 3u);
    for (std::size_t cut = 34; cut < s.data.size(); ++cut) {
        const salvaged part = salvage_bytes(first(s.data, cut));
        // Each cut is shorter than the file and so loses at least the end of the directory; even a
        // cut exactly behind the last block must give 12.
        EXPECT_EQ(part.result.status, 12) << "cut at " << cut;
        const std::vector<std::string> blocks = block_texts(part.source);
        // A block counts as whole when its end lies at or before the cut. With cut equal to
        // block_ends[1], blocks 0 and 1 are compared and block 2 is left alone, as nothing is
        // promised for a block in part.
        for (std::size_t k = 0; k < whole.size() && s.block_ends[k] <= cut; ++k) {
            // Must be an ASSERT, because the next line would index past the end if salvage
            // returned too few blocks.
            ASSERT_LT(k, blocks.size()) << "cut at " << cut;
            EXPECT_EQ(blocks[k], whole[k]) << "block " << k << ", cut at " << cut;
        }
    }
}

// The command itself in a scratch folder.
class SalvageCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "keldrave-salvage-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the path
        // is only valid to store after the call. Each test gets its own new folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(SalvageCommand, WritesTheSalvagedSourceAndNeverOverwritesACompiledProgram) {
    const sample_file s = sample();
    const fs::path cut = dir_ / "cut.fox";
    const fs::path out = dir_ / "cut.prg";
    const fs::path other = dir_ / "other.fox";
    // Three bytes behind the second block are the third block's length and one byte of its code,
    // hence two blocks whole and one in part.
    ASSERT_TRUE(fox_builder().raw(first(s.data, s.block_ends[1] + 3)).write(cut.string()));
    ASSERT_TRUE(fox_builder().raw(s.data).write(other.string()));

    process_options how;
    // Fixes the date for the child process, with the same value the in-memory runs use.
    how.set_env = {"SOURCE_DATE_EPOCH=634053909"};
    const process_result r = run_process({keldrave_binary(), "--salvage", cut.string(), out.string()}, how);
    EXPECT_EQ(r.status, 12);
    EXPECT_NE(r.out.find("Salvaged 2 of 3 blocks whole, 1 in part"), std::string::npos) << r.out;
    EXPECT_TRUE(read_file(out).find("PROCEDURE procedure_1\n? total\nRETURN") != std::string::npos);

    // The target is now a whole compiled file. A refusal has the same status 12 as a salvage with
    // losses, so the message is what tells the two apart.
    const process_result refused = run_process({keldrave_binary(), "--salvage", cut.string(), other.string()}, how);
    EXPECT_EQ(refused.status, 12);
    EXPECT_NE(refused.out.find("Output file is a compiled program."), std::string::npos) << refused.out;
    // Compares the complete content, so a truncated or partly written target would fail as well.
    EXPECT_EQ(read_file(other), std::string(s.data.begin(), s.data.end()));
}

}  // namespace
}  // namespace keldrave::test
