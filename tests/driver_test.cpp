// The whole run as a user sees it: the console transcript, the output
// file's framing, the command line and the files that cannot be used.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "support/process.h"
#include "support/scratch_directory.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TITLE =
    "\n"
    "         F O X B A S E   D E C O M P I L E R \n\n"
    "         ___________________________________ \n\n";
// Starts with two line ends because the count line before it ends with one of its own, which
// leaves a blank line between them.
constexpr std::string_view COMPLETE =
    "\n"
    "\n         K E L D R A V E  execution complete \n\n"
    "         ___________________________________ \n\n";
// Has no line end in front, unlike the banner of a complete run: the messages that come before it
// bring three line ends themselves.
constexpr std::string_view TERMINATED =
    "         K E L D R A V E  execution terminated\n\n"
    "         ___________________________________ \n\n\n";
// The two line ends in front belong to the plain usage text. complaint() cuts them off by position
// when it puts its own line before the text, so a change to the start of this text needs a change
// there too.
constexpr std::string_view USAGE =
    "\n\n         Specify both an input file and an output file.\n"
    "\n\n         The command line syntax is:"
    "\n\n         keldrave <input.fox> <output.prg> \n \n \n";

// Both names are shown as given on the command line. The text ends with one line end, so whatever
// follows, a count line or a message, decides on its own blank line.
std::string names_line(std::string_view input, std::string_view output) {
    return "\n         Input  : " + std::string(input) + "\n\n         Output : " + std::string(output) + "\n";
}

// The command run in a scratch folder.
class DriverRun : public scratch_directory {
protected:
    // Runs the command with these arguments and returns its console transcript.
    std::string run_tool(std::vector<std::string> args) {
        // The arguments come in by value, so putting the binary in front leaves the caller's list
        // as it was. This matters where a test loops over command lines and runs each of them.
        args.insert(args.begin(), keldrave_binary());
        const process_result r = run_process(args);
        status_ = r.status;
        // Standard error is dropped here. Tests that check it call run_process themselves.
        return r.out;
    }

    // Starts as a value that no finished process returns, so a test that compared the status
    // without a run would fail instead of passing by chance.
    int status_ = -1;
};

// A main program of five code bytes and one name, and one procedure of
// three code bytes without names: 78 bytes in all.
fox_builder worked_example() {
    fox_builder fox;
    // The header counts the procedures without the main program, hence 1 for two blocks. The first
    // block is always the main program, and the directory names the blocks behind it in their
    // order. The names are stored in capitals and come out in small letters.
    fox.header(1)
        .block(record(OPCODE_USE, {name_item(0)}), {"TOTAL"})
        .block(record(OPCODE_LIST, {code_byte(CLAUSE_ALL)}))
        .directory({"SHOWTOTAL"});
    return fox;
}

TEST_F(DriverRun, WorkedExampleGivesTheTranscriptAndTheFramedOutput) {
    const fox_builder fox = worked_example();
    // Guards the builder rather than the tool: if the layout it writes changed, this would fail
    // first and explain the failures that follow.
    ASSERT_EQ(fox.data().size(), 78u);
    ASSERT_TRUE(fox.write("demo.fox"));

    const std::string console_text = run_tool({"demo.fox", "demo.prg"});

    EXPECT_EQ(status_, status_complete);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", "demo.prg") +
                                "\n         demo.fox contains 5 bytes and 1 names.\n"
                                "         <Module showtotal contains 3 bytes and 0 names.\n" +
                                std::string(COMPLETE));
    // The date is 634053909 seconds read in UTC, so this text holds only while SOURCE_DATE_EPOCH
    // has that value in the environment the tool inherits. The blank line belongs to the
    // procedure's heading, and the end comment has no line end behind it.
    EXPECT_EQ(read_file("demo.prg"),
              "*\n"
              "*   demo.prg\n"
              "*   Formatted from demo.fox by Keldrave - Sat Feb 03 14:05:09 1990\n"
              "*\n"
              "USE total\n"
              "\n"
              "PROCEDURE showtotal\n"
              "LIST ALL\n"
              "*   EOF demo.prg");
}

TEST_F(DriverRun, WithoutProceduresOnlyTheMainProgramIsFramed) {
    fox_builder fox;
    fox.header(0).block(record(OPCODE_QUIT));
    ASSERT_TRUE(fox.write("main.fox"));

    const std::string console_text = run_tool({"main.fox", "main.prg"});

    EXPECT_EQ(status_, status_complete);
    // The empty line right after the count is the start of the closing banner, so this also shows
    // that no module line was printed.
    EXPECT_NE(console_text.find("\n         main.fox contains 2 bytes and 0 names.\n\n"), std::string::npos);
    EXPECT_EQ(read_file("main.prg"),
              "*\n*   main.prg\n*   Formatted from main.fox by Keldrave - Sat Feb 03 14:05:09 1990\n*\n"
              "QUIT\n*   EOF main.prg");
}

TEST_F(DriverRun, ProcedureNamesAreLowerCasedOnlyFromAToZ) {
    fox_builder fox;
    // The byte 0xC4 is a capital letter in code pages such as 1252, and lower-casing by locale
    // could turn it into 0xE4. It has to stay, while the capitals on both sides of it change. The
    // two empty blocks show as well that a block of 0 bytes and 0 names is valid.
    fox.header(1).block({}).block({}).directory({"MiX_\xC4Z9"});
    ASSERT_TRUE(fox.write("names.fox"));

    const std::string console_text = run_tool({"names.fox", "names.prg"});

    EXPECT_EQ(status_, status_complete);
    EXPECT_NE(console_text.find("<Module mix_\xC4z9 contains 0 bytes and 0 names.\n"), std::string::npos);
    EXPECT_NE(read_file("names.prg").find("\n\nPROCEDURE mix_\xC4z9\n"), std::string::npos);
}

TEST_F(DriverRun, AReaderFailureEndsWithItsMessageAndTheTerminationBanner) {
    fox_builder fox;
    // The length promises more code than the one byte that follows, so the reader runs out inside
    // the main program's block.
    fox.header(0).length(10).code({0x01});  // the code bytes stop short
    ASSERT_TRUE(fox.write("short.fox"));

    const std::string console_text = run_tool({"short.fox", "short.prg"});

    EXPECT_EQ(status_, status_failed);
    // The count line breaks off after the bytes, because the names come later in the block and
    // were never reached. The message therefore continues the same line instead of starting a new
    // one.
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("short.fox", "short.prg") +
                                "\n         short.fox contains 8 bytes          ...Unexpected end of file.\n\n\n" +
                                std::string(TERMINATED));
    // Not even the header comment is there: the failure came before the main program had any
    // source to write.
    EXPECT_EQ(read_file("short.prg"), "");
}

// The output goes through a buffer of its own: a run whose text is several
// times that buffer, ended by a failure, must keep every line of it, on one
// thread and with the blocks on workers.
TEST(Decompile, AFailureAfterMoreTextThanTheOutputBufferKeepsAllOfIt) {
    constexpr std::size_t LINES = 30000;  // 60,000 code bytes, 210,000 characters of source
    constexpr std::size_t PROCEDURES = 6;  // 1.5 MB of source before the failure
    bytes code;
    for (std::size_t i = 0; i < LINES; ++i) {
        const bytes line = record(OPCODE_RETURN);
        code.insert(code.end(), line.begin(), line.end());
    }
    fox_builder fox;
    // Counts seven procedures although only six get a full block. The seventh is what ends the run
    // in a failure, after all the others have been decoded.
    fox.header(PROCEDURES + 1).block(code);
    std::vector<std::string> directory;
    for (std::size_t k = 1; k <= PROCEDURES; ++k) {
        fox.block(code);
        directory.push_back(std::string(1, 'P').append(std::to_string(k)));
    }
    directory.push_back("LAST");
    // The last procedure gets a length of 0 and nothing more of its block. Its heading is still
    // written before the reader fails, which is why the expected text ends with "PROCEDURE last"
    // and a line end, without the end comment.
    fox.length(0).directory(directory);

    std::string lines;
    // Line ends stand between the lines and not after the last one. The two line ends in front of
    // each PROCEDURE then finish that last line and leave one blank line.
    for (std::size_t i = 0; i < LINES; ++i) lines += i == 0 ? "RETURN" : "\nRETURN";
    std::string expected = lines;
    for (std::size_t k = 1; k <= PROCEDURES; ++k) {
        expected.append("\n\nPROCEDURE p").append(std::to_string(k)).append("\n").append(lines);
    }
    expected += "\n\nPROCEDURE last\n";
    // One job decodes the blocks in turn and three use workers. Both must give the same bytes, so
    // the order of the blocks may not depend on which worker finishes first.
    for (const unsigned jobs : {1u, 3u}) {
        options how;
        how.input_name = "in.fox";
        how.output_name = "out.prg";
        how.date = 0;
        how.jobs = jobs;
        std::string source, console;
        const result r = decompile(fox.data(), how, source, console);

        EXPECT_EQ(r.status, status_failed) << jobs << " workers";
        // Finds the last line of the header comment, "*", followed by the first RETURN, and steps
        // over its two characters. The comparison then starts at the source itself and does not
        // depend on the names or the date.
        const std::size_t body = source.find("*\nRETURN\n") + 2;
        // When nothing is found, npos + 2 wraps round to 1, which looks like a good position. The
        // check therefore compares with the same wrapped value instead of with npos.
        ASSERT_NE(body, std::string::npos + 2);
        EXPECT_EQ(source.substr(body), expected) << jobs << " workers";
    }
}

TEST_F(DriverRun, AnyArgumentCountButTwoPrintsTheUsage) {
    // None, one and three arguments, the counts on both sides of two. The files named here do not
    // exist, and still the usage is printed and not a message about opening them: the count is
    // judged first.
    const std::vector<std::vector<std::string>> command_lines{{}, {"a.fox"}, {"a.fox", "b.prg", "c"}};
    for (const auto& args : command_lines) {
        const std::string console_text = run_tool(args);
        EXPECT_EQ(status_, status_failed);
        EXPECT_EQ(console_text, std::string(TITLE) + std::string(USAGE) + std::string(TERMINATED));
        // The arguments were never written as files, so anything in the folder must come from the
        // tool, such as an output opened too early.
        EXPECT_TRUE(fs::is_empty(dir_)) << "no file may be created";
    }
}

// A file cut short fails as ever; standard error names the salvage.
TEST_F(DriverRun, ACutFileNamesTheSalvage) {
    bytes cut = worked_example().data();
    cut.resize(cut.size() - 20);
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the tool reads it.
    std::ofstream("cut.fox", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()),
                                                     static_cast<std::streamsize>(cut.size()));
    const process_result r = run_process({keldrave_binary(), "cut.fox", "out.prg"});
    EXPECT_EQ(r.status, status_failed);
    // Only the end is compared, since how many count lines come before the message depends on
    // where the cut falls.
    EXPECT_TRUE(r.out.ends_with("         ...Unexpected end of file.\n\n\n" + std::string(TERMINATED))) << r.out;
    // The suggested command repeats both names as typed, so it can be run as it stands. It goes to
    // standard error, which keeps the transcript the same as for other failures of this kind.
    EXPECT_EQ(r.err, "keldrave: cut.fox: Unexpected end of file; try: keldrave --salvage cut.fox out.prg\n");
}

TEST_F(DriverRun, AMissingInputCreatesNoOutput) {
    const std::string console_text = run_tool({"missing.fox", "out.prg"});

    EXPECT_EQ(status_, status_failed);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("missing.fox", "out.prg") +
                                "         Can not open input file.\n\n\n" + std::string(TERMINATED));
    // The input has to be opened before the output, or a mistyped name would leave an empty file
    // behind.
    EXPECT_FALSE(fs::exists("out.prg"));
}

TEST_F(DriverRun, AnOutputThatCannotBeOpenedIsReported) {
    ASSERT_TRUE(worked_example().write("demo.fox"));
    // A folder exists but cannot be opened for writing, which gives a failure that does not depend
    // on the user's rights. The input is sound, so the message can only be about the output.
    fs::create_directory("folder");

    const std::string console_text = run_tool({"demo.fox", "folder"});

    EXPECT_EQ(status_, status_failed);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", "folder") +
                                "         Can not open output file.\n\n\n" + std::string(TERMINATED));
}

TEST_F(DriverRun, AnOutputThatCannotBeWrittenIsAFailure) {
    ASSERT_TRUE(worked_example().write("demo.fox"));
    // This Linux device can be opened but fails each write for want of space, so the run passes
    // the opening and fails later. Other systems lack it and skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";

    const std::string console_text = run_tool({"demo.fox", "/dev/full"});

    EXPECT_EQ(status_, status_failed);
    // Both count lines stand before the message: the blocks were decoded, and the failure to write
    // is reported after them. The closing banner must be the one for a terminated run although
    // nothing was wrong with the input.
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", "/dev/full") +
                                "\n         demo.fox contains 5 bytes and 1 names.\n"
                                "         <Module showtotal contains 3 bytes and 0 names.\n"
                                "         Can not write output file.\n\n\n" +
                                std::string(TERMINATED));
}

// An input that cannot go back to its header after the directory step is
// refused rather than read from the wrong place.
TEST(Decompile, AnInputThatCannotBeRepositionedIsRefused) {
    // Behaves like a pipe: bytes come once and in order, it cannot go back, and its size is not
    // known. It works on bytes in memory, so the test needs no process and no file.
    class forward_only final : public input {
    public:
        explicit forward_only(const bytes& data) : data_(data) {}
        std::size_t read(std::span<unsigned char> into) override {
            // Gives what is asked for or what is left, whichever is less, so at the end it returns
            // 0. The position never passes the size, which keeps the subtraction from wrapping
            // below zero.
            const std::size_t n = std::min(into.size(), data_.size() - position_);
            std::copy_n(data_.data() + position_, n, into.data());
            position_ += n;
            return n;
        }
        bool seek(std::uint64_t) override { return false; }
        std::optional<std::uint64_t> size() override { return std::nullopt; }

    private:
        // Only a reference, so the bytes must outlive the reader. The test keeps them in a
        // variable of its own, declared before it.
        const bytes& data_;
        std::size_t position_ = 0;
    };
    const bytes file = fox_builder().header(0).block(record(OPCODE_QUIT)).data();
    forward_only in(file);
    captured_output out;
    captured_output screen;
    const result r = decompile(in, options{"pipe", "out.prg", 0}, out, screen);

    EXPECT_EQ(r.status, status_failed);
    EXPECT_EQ(r.failure, failure::cannot_position);
    // Only the end is compared, because this test is about the message and the banner and not
    // about the lines before them.
    EXPECT_TRUE(screen.text().ends_with("         ...Can not position in input file.\n\n\n" + std::string(TERMINATED)));
    EXPECT_EQ(out.text(), "");
}

// Opening the output first would empty the only copy of the compiled program.
TEST_F(DriverRun, InputAndOutputNamingOneFileAreRefusedAndTheFileKept) {
    ASSERT_TRUE(worked_example().write("demo.fox"));
    const std::string original = read_file("demo.fox");
    fs::create_symlink("demo.fox", "link.prg");
    // A hard link has a path of its own and nothing to follow, so it can be recognised only by the
    // identity of the file behind it. The symbolic link needs following, and "./demo.fox" differs
    // from the input's name as text. Comparing names would miss all three.
    fs::create_hard_link("demo.fox", "hard.prg");

    for (const std::string output : {"demo.fox", "./demo.fox", "link.prg", "hard.prg"}) {
        const std::string console_text = run_tool({"demo.fox", output});
        EXPECT_EQ(status_, status_failed) << output;
        EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", output) +
                                    "         Input and output are the same file.\n\n\n" + std::string(TERMINATED));
        // Checked after each run, because the next one reads the same file: a single run that
        // emptied it would spoil all that follow.
        EXPECT_EQ(read_file("demo.fox"), original) << output;
    }
}

TEST_F(DriverRun, WithoutSourceDateEpochTheDateIsTheLocalTime) {
    // The child process inherits this environment, so the tool is started without the fixed
    // instant and has to ask the clock.
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_TRUE(worked_example().write("demo.fox"));
    run_tool({"demo.fox", "demo.prg"});

    const std::string output = read_file("demo.prg");
    const std::string prefix = "*\n*   demo.prg\n*   Formatted from demo.fox by Keldrave - ";
    ASSERT_EQ(output.compare(0, prefix.size(), prefix), 0);
    // The date is 24 characters and a line end, 25 in all, in a fixed layout. The local time is
    // not known to the test, so only this shape can be compared and not the text itself.
    const std::string date = output.substr(prefix.size(), 25);
    EXPECT_EQ(date.size(), 25u);
    EXPECT_EQ(date[24], '\n');
    EXPECT_NE(date.find(" 1990\n"), 20u) << "the fixed instant must not leak into the local date";
}

// ---- The command line, and the files a run must leave alone ----

constexpr std::string_view CLEAR = "\x1b[H\x1b[2J";
// Follows names_line directly and is followed by the termination banner, so it has no line end in
// front and three behind it.
constexpr std::string_view NOT_COMPILED = "         ...File is not a compiled Foxbase program.\n\n\n";

// The worked example's transcript and source under the names as typed.
std::string example_transcript(std::string_view input, std::string_view output) {
    // The input's name appears twice, in the list of files and in the count line, and the output's
    // name once. When the output is "-", the same text is expected on standard error instead of
    // standard output.
    return std::string(TITLE) + names_line(input, output) + "\n         " + std::string(input) +
           " contains 5 bytes and 1 names.\n"
           "         <Module showtotal contains 3 bytes and 0 names.\n" +
           std::string(COMPLETE);
}
std::string example_source(std::string_view input, std::string_view output) {
    // The output's name stands in the second line and again in the end comment, which has no line
    // end after it. With "-" as a name the dash itself is written in these places.
    return "*\n*   " + std::string(output) + "\n*   Formatted from " + std::string(input) +
           " by Keldrave - Sat Feb 03 14:05:09 1990\n*\n"
           "USE total\n\nPROCEDURE showtotal\nLIST ALL\n*   EOF " +
           std::string(output);
}

// A run refused with this message before any block was read.
std::string refused(std::string_view input, std::string_view output, std::string_view message) {
    // No count line stands between the names and the message. A case that expects this text
    // therefore also shows that the run stopped before it decoded the main program.
    return std::string(TITLE) + names_line(input, output) + std::string(message) + std::string(TERMINATED);
}

// The usage text after the line that says what is wrong with the command line.
std::string complaint(std::string_view line) {
    // The usage text loses its own two leading line ends here, because the complaint's line
    // already ends with one. The hint about the help is part of standard output in this case,
    // while a plain usage error has it on standard error.
    return std::string(TITLE) + "\n\n         " + std::string(line) + "\n" + std::string(USAGE.substr(2)) +
           std::string(TERMINATED) + "Try 'keldrave --help'.\n";
}
std::string unknown_option(std::string_view option) { return complaint("Unknown option: " + std::string(option)); }

// What one of the command's streams must hold.
struct text_check {
    // A stream that holds the worked example is compared whole. The looser kinds serve texts such
    // as the help, or a terminal's output, where only a few parts matter.
    enum class kind : std::uint8_t { exact, starts, contains, lacks };
    kind how;
    std::string text;
};
// These four helpers keep the table of cases readable: a check is written as a word and its text,
// without naming the enumerator.
text_check exactly(std::string text) { return {text_check::kind::exact, std::move(text)}; }
text_check starting(std::string text) { return {text_check::kind::starts, std::move(text)}; }
text_check containing(std::string text) { return {text_check::kind::contains, std::move(text)}; }
text_check lacking(std::string text) { return {text_check::kind::lacks, std::move(text)}; }

// All checks of a stream are made even after one has failed, so a single run shows everything that
// differs. An empty list checks nothing at all, which means a case has to ask for an empty stream
// with exactly("").
void expect_text(const std::string& actual, const std::vector<text_check>& checks, std::string_view stream) {
    for (const text_check& c : checks) {
        switch (c.how) {
            case text_check::kind::exact: EXPECT_EQ(actual, c.text) << stream; break;
            // On a failure the looser checks print the whole stream, since the failed condition
            // alone would not show what the tool wrote.
            case text_check::kind::starts: EXPECT_TRUE(actual.starts_with(c.text)) << stream << ":\n" << actual; break;
            case text_check::kind::contains:
                EXPECT_NE(actual.find(c.text), std::string::npos) << stream << " lacks " << c.text << ":\n" << actual;
                break;
            case text_check::kind::lacks:
                EXPECT_EQ(actual.find(c.text), std::string::npos) << stream << " holds " << c.text << ":\n" << actual;
                break;
        }
    }
}

// One command line: the files and folders before it, what it is fed and
// its environment; the files after it (every file there, each with its
// bytes, or absent), the two streams and the status.
struct command_case {
    // Each member has a default, so a case names just the ones that matter to it. The designated
    // initializers in the table must follow the order of the members here, so moving a member
    // means moving it in the cases too.
    std::string what{};
    std::vector<std::string> args{};
    // Written byte for byte before the run. A file listed here must be listed again under `after`,
    // even when it should not change, because the folder is compared as a whole.
    std::vector<std::pair<std::string, std::string>> before{};
    std::vector<std::string> folders{};
    // A name without a value must not exist after the run. A name with an empty text is something
    // else: that file must exist and hold nothing.
    std::vector<std::pair<std::string, std::optional<std::string>>> after{};
    // A case that gives no status expects a failure, so a successful run has to be stated.
    int status = status_failed;
    std::vector<text_check> out{};
    // Standard error must be empty unless the case says otherwise, so a new message there fails
    // the cases that do not expect it. For standard output the default is no check.
    std::vector<text_check> err = {exactly("")};
    std::string input{};
    std::vector<std::string> set_env{};
    std::vector<std::string> unset_env{};
    // On a terminal the line ends arrive as CR LF, because the terminal adds the CR to each line
    // end it is sent. The expected texts of these cases therefore hold "\r\n" although the tool
    // writes plain line ends.
    bool pseudo_terminal = false;
};

std::vector<command_case> command_cases() {
    const std::string fox = text_of(worked_example().data());
    // Its bytes differ from those of the worked example, so a run that wrote over it, or took one
    // file for the other, would show in the comparison.
    const std::string other_fox = text_of(fox_builder().header(0).block(record(0x38)).data());
    // A sound header that counts five procedures, in a file too short for their directory.
    const std::string short_directory = text_of(fox_builder().header(5).data());
    const std::string text = "USE total\nLIST ALL\n";
    // Present before some of the runs. A refused run must leave it as it is, and a successful one
    // must replace it completely, with nothing of it left at the end.
    const std::string old_source = "* the source kept from last time\n";
    // Only pieces of the help are checked, so its wording may change freely. The two spaces after
    // "--crlf" and "--" tie these checks to the entries in the list of options: in the syntax line
    // "--crlf" is followed by a bracket and would not match.
    const std::vector<text_check> help = {
        containing("FoxBASE"), containing("keldrave [-j N] [-C N] [--crlf] INPUT OUTPUT"),
        containing("-C, --code-page N"), containing("--crlf  "), containing("keldrave --help"),
        containing("keldrave --version"), containing("-j, --jobs N"), containing("-h, --help"),
        containing("-V, --version"), containing("--  "), containing("INPUT \"-\""), containing("OUTPUT \"-\""),
        containing("Exit status")};
    // The version macro has to be a string literal, as it is joined to the text on both sides by
    // the compiler.
    const std::string version = "keldrave " KELDRAVE_PROJECT_VERSION "\n";
    // "VERSÃO 2.0" in code page 850.
    const std::string dos_text =
        text_of(fox_builder().header(0).block(record(OPCODE_PRINT, {expr({string_const("VERS\xC7O 2.0")})})).data());
    // Gives the source of the program above with its text as the chosen page should show it. The
    // one byte 0xC7 is U+00C3 in page 850, U+00C7 in 1252 and U+255F in 866, so the UTF-8 after
    // "VERS" is C3 83, C3 87 or E2 95 9F. Without a page the byte stays as stored.
    const auto dos_source = [](std::string_view shown) {
        std::string source = "*\n*   v.prg\n*   Formatted from v.fox by Keldrave - Sat Feb 03 14:05:09 1990\n*\n? \"";
        source += shown;
        source += "\"\n*   EOF v.prg";
        return source;
    };
    // Ends the complaint for a bad or missing code page. A page added to the library has to be
    // added here too, in its place by number, or these cases fail.
    const std::string known_pages = "(one of 437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 1250, 1251, 1252)";
    const auto with_crlf = [](std::string lines) {
        // After the insertion the line end stands at at + 1, so the search goes on from at + 2.
        // From at + 1 it would find the same line end again and never finish. "a\nb\n" is changed
        // at 1, becomes "a\r\nb\n", and the next line end is found at 4.
        for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2)) {
            lines.insert(at, 1, '\r');
        }
        return lines;
    };

    // Each case gets a folder of its own, so none depends on another or on the order. Where the
    // output is "-", the source is expected on standard output and the transcript on standard
    // error. Elsewhere the transcript is on standard output, and standard error holds a reason or
    // a hint, if anything.
    return {
        // Files that must survive.
        {.what = "swapped arguments: the source is read as the program and refused, the program kept",
         .args = {"a.prg", "a.fox"},
         .before = {{"a.fox", fox}, {"a.prg", text}},
         .after = {{"a.fox", fox}, {"a.prg", text}},
         .out = {exactly(refused("a.prg", "a.fox", NOT_COMPILED))}},
        {.what = "swapped arguments before any source exists: nothing created, the program kept",
         .args = {"a.prg", "a.fox"},
         .before = {{"a.fox", fox}},
         .after = {{"a.fox", fox}, {"a.prg", std::nullopt}},
         .out = {exactly(refused("a.prg", "a.fox", "         Can not open input file.\n\n\n"))},
         .err = {exactly("keldrave: a.prg: No such file or directory\n")}},
        {.what = "a text file as input leaves an existing output as it was",
         .args = {"notes.txt", "out.prg"},
         .before = {{"notes.txt", text}, {"out.prg", old_source}},
         .after = {{"notes.txt", text}, {"out.prg", old_source}},
         .out = {exactly(refused("notes.txt", "out.prg", NOT_COMPILED))}},
        {.what = "a directory that does not fit the file leaves an existing output as it was",
         .args = {"short.fox", "out.prg"},
         .before = {{"short.fox", short_directory}, {"out.prg", old_source}},
         .after = {{"short.fox", short_directory}, {"out.prg", old_source}},
         .out = {exactly(refused("short.fox", "out.prg",
                                 "         ...File is shorter than its procedure directory.\n\n\n"))},
         .err = {exactly("keldrave: short.fox: File is shorter than its procedure directory; "
                         "try: keldrave --salvage short.fox out.prg\n")}},
        {.what = "an unsound input is reported before an output that cannot be opened",
         .args = {"notes.txt", "nowhere/out.prg"},
         .before = {{"notes.txt", text}},
         .after = {{"notes.txt", text}},
         .out = {exactly(refused("notes.txt", "nowhere/out.prg", NOT_COMPILED))}},
        {.what = "a sound input, then an output that cannot be opened",
         .args = {"demo.fox", "nowhere/out.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}},
         .out = {exactly(refused("demo.fox", "nowhere/out.prg", "         Can not open output file.\n\n\n"))},
         .err = {exactly("keldrave: nowhere/out.prg: No such file or directory\n")}},
        {.what = "an existing compiled program as output is kept",
         .args = {"demo.fox", "other.fox"},
         .before = {{"demo.fox", fox}, {"other.fox", other_fox}},
         .after = {{"demo.fox", fox}, {"other.fox", other_fox}},
         .out = {exactly(refused("demo.fox", "other.fox", "         Output file is a compiled program.\n\n\n"))}},
        {.what = "an output of the one byte 0xFB is taken for a compiled program",
         .args = {"demo.fox", "out.prg"},
         .before = {{"demo.fox", fox}, {"out.prg", "\xFB"}},
         .after = {{"demo.fox", fox}, {"out.prg", "\xFB"}},
         .out = {exactly(refused("demo.fox", "out.prg", "         Output file is a compiled program.\n\n\n"))}},
        {.what = "an existing source is replaced",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}, {"demo.prg", old_source}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))}},
        {.what = "an existing empty output is written",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}, {"demo.prg", ""}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))}},
        {.what = "a folder as input cannot be opened, creates no output and is named as the batch run's operand",
         .args = {"folder", "out.prg"},
         .folders = {"folder"},
         .after = {{"out.prg", std::nullopt}},
         .out = {exactly(refused("folder", "out.prg", "         Can not open input file.\n\n\n"))},
         .err = {exactly("keldrave: folder is a folder; to decode every program under it: "
                         "keldrave -o OUTDIR folder\n")}},
        {.what = "a folder as the one operand prints the usage and names the batch run",
         .args = {"app"},
         .folders = {"app"},
         .out = {exactly(std::string(TITLE) + std::string(USAGE) + std::string(TERMINATED))},
         .err = {exactly("keldrave: app is a folder; to decode every program under it: keldrave -o OUTDIR app\n")}},
        {.what = "a file as the one operand prints the usage and points to the help",
         .args = {"demo.fox"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}},
         .out = {exactly(std::string(TITLE) + std::string(USAGE) + std::string(TERMINATED))},
         .err = {exactly("Try 'keldrave --help'.\n")}},
        {.what = "a control character in a name is shown as ? on standard error",
         .args = {"x\nERASE ALL.fox", "out.prg"},
         .after = {{"out.prg", std::nullopt}},
         .out = {exactly(refused("x?ERASE ALL.fox", "out.prg", "         Can not open input file.\n\n\n"))},
         .err = {exactly("keldrave: x?ERASE ALL.fox: No such file or directory\n")}},
        {.what = "a folder as output is refused with its reason",
         .args = {"demo.fox", "folder"},
         .before = {{"demo.fox", fox}},
         .folders = {"folder"},
         .after = {{"demo.fox", fox}},
         .out = {exactly(refused("demo.fox", "folder", "         Can not open output file.\n\n\n"))},
         .err = {exactly("keldrave: folder: Is a directory\n")}},

        // The screen is cleared only on a terminal that can be cleared.
        {.what = "a terminal with TERM=xterm is cleared first",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {starting(std::string(CLEAR) + "\r\n         F O X B A S E"), containing("execution complete")},
         .set_env = {"TERM=xterm"},
         .pseudo_terminal = true},
        {.what = "a terminal with TERM=dumb is not cleared",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {starting("\r\n         F O X B A S E"), lacking("\x1b"), containing("execution complete")},
         .set_env = {"TERM=dumb"},
         .pseudo_terminal = true},
        {.what = "a terminal without TERM is not cleared",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {starting("\r\n         F O X B A S E"), lacking("\x1b")},
         .unset_env = {"TERM"},
         .pseudo_terminal = true},
        {.what = "a terminal with an empty TERM is not cleared",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {starting("\r\n         F O X B A S E"), lacking("\x1b")},
         .set_env = {"TERM="},
         .pseudo_terminal = true},
        {.what = "a pipe is not cleared, whatever TERM says",
         .args = {"demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))},
         .set_env = {"TERM=xterm"}},
        {.what = "the usage on a terminal is cleared first",
         .args = {},
         .out = {starting(std::string(CLEAR) + "\r\n         F O X B A S E"), containing("Specify both")},
         .set_env = {"TERM=xterm"},
         .pseudo_terminal = true},
        {.what = "with the source on a terminal, neither stream is cleared",
         .args = {"demo.fox", "-"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}},
         .status = status_complete,
         .out = {starting("*\r\n*   -\r\n"), lacking("\x1b")},
         .err = {exactly(example_transcript("demo.fox", "-"))},
         .set_env = {"TERM=xterm"},
         .pseudo_terminal = true},

        // Help, version and options.
        {.what = "--help prints the help", .args = {"--help"}, .status = status_complete, .out = help},
        {.what = "-h prints the help", .args = {"-h"}, .status = status_complete, .out = help},
        {.what = "-h before operands touches no file",
         .args = {"-h", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", std::nullopt}},
         .status = status_complete,
         .out = help},
        {.what = "--version prints the version", .args = {"--version"}, .status = status_complete, .out = {exactly(version)}},
        {.what = "-V prints the version", .args = {"-V"}, .status = status_complete, .out = {exactly(version)}},
        {.what = "an unknown short option", .args = {"-x"}, .out = {exactly(unknown_option("-x"))}},
        {.what = "an unknown long option before operands creates nothing",
         .args = {"--frobnicate", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", std::nullopt}},
         .out = {exactly(unknown_option("--frobnicate"))}},
        {.what = "-- ends the options: behind it -x.fox is a file name",
         .args = {"--", "-x.fox", "out.prg"},
         .after = {{"out.prg", std::nullopt}},
         .out = {exactly(refused("-x.fox", "out.prg", "         Can not open input file.\n\n\n"))},
         .err = {exactly("keldrave: -x.fox: No such file or directory\n")}},
        {.what = "options may follow the operands",
         .args = {"demo.fox", "demo.prg", "-j", "2"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))}},
        {.what = "-j far above the processors is capped and gives the same source",
         .args = {"-j", "40000", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))}},
        {.what = "-j 0 names the option and its value",
         .args = {"-j", "0", "demo.fox", "demo.prg"},
         .out = {exactly(complaint("Bad value for -j: 0 (a whole number from 1 up)"))}},
        {.what = "--jobs=abc names the option and its value",
         .args = {"--jobs=abc", "demo.fox", "demo.prg"},
         .out = {exactly(complaint("Bad value for --jobs: abc (a whole number from 1 up)"))}},
        {.what = "a complaint shows control characters of the argument as ?",
         .args = {"-j", "1\x1b[2J", "demo.fox", "demo.prg"},
         .out = {exactly(complaint("Bad value for -j: 1?[2J (a whole number from 1 up)"))}},
        {.what = "an unknown option shows its C1 controls written in UTF-8 as ?",
         .args = {"--\x1b[2Jx\xC2\x9B" "2J\x7F\xC3\xA9", "demo.fox", "demo.prg"},
         .out = {exactly(unknown_option("--?[2Jx?2J?\xC3\xA9"))}},
        {.what = "-j without a value names the option",
         .args = {"demo.fox", "demo.prg", "-j"},
         .out = {exactly(complaint("Missing value for -j (a whole number from 1 up)"))}},
        {.what = "a batch option in the classic run prints the usage",
         .args = {"-n", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", std::nullopt}},
         .out = {exactly(std::string(TITLE) + std::string(USAGE) + std::string(TERMINATED))}},
        {.what = "-j N before the operands",
         .args = {"-j", "2", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", example_source("demo.fox", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))}},

        // Code pages and line ends.
        {.what = "without a code page the source keeps the program's bytes",
         .args = {"v.fox", "v.prg"},
         .before = {{"v.fox", dos_text}},
         .after = {{"v.fox", dos_text}, {"v.prg", dos_source("VERS\xC7O 2.0")}},
         .status = status_complete,
         .out = {containing("execution complete")}},
        {.what = "-C 850 writes the program's text as UTF-8",
         .args = {"-C", "850", "v.fox", "v.prg"},
         .before = {{"v.fox", dos_text}},
         .after = {{"v.fox", dos_text}, {"v.prg", dos_source("VERS\xC3\x83O 2.0")}},
         .status = status_complete,
         .out = {containing("execution complete")}},
        {.what = "--code-page=1252 after the operands reads the bytes as Windows does",
         .args = {"v.fox", "v.prg", "--code-page=1252"},
         .before = {{"v.fox", dos_text}},
         .after = {{"v.fox", dos_text}, {"v.prg", dos_source("VERS\xC3\x87O 2.0")}},
         .status = status_complete,
         .out = {containing("execution complete")}},
        {.what = "-C866 and --crlf together",
         .args = {"-C866", "--crlf", "v.fox", "v.prg"},
         .before = {{"v.fox", dos_text}},
         .after = {{"v.fox", dos_text}, {"v.prg", with_crlf(dos_source("VERS\xE2\x95\x9FO 2.0"))}},
         .status = status_complete,
         .out = {containing("execution complete")}},
        {.what = "--crlf ends every line of the source with CR LF",
         .args = {"--crlf", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", with_crlf(example_source("demo.fox", "demo.prg"))}},
         .status = status_complete,
         .out = {exactly(example_transcript("demo.fox", "demo.prg"))}},
        {.what = "an unknown code page lists the known ones",
         .args = {"-C", "999", "demo.fox", "demo.prg"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}, {"demo.prg", std::nullopt}},
         .out = {exactly(complaint("Bad value for -C: 999 " + known_pages))}},
        {.what = "a code page that is no number lists the known ones",
         .args = {"--code-page=cp850", "demo.fox", "demo.prg"},
         .out = {exactly(complaint("Bad value for --code-page: cp850 " + known_pages))}},
        {.what = "--code-page without a value names the option",
         .args = {"demo.fox", "demo.prg", "--code-page"},
         .out = {exactly(complaint("Missing value for --code-page " + known_pages))}},
        {.what = "--crlf with --list, which writes no source, prints the usage",
         .args = {"--crlf", "--list", "demo.fox"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}},
         .out = {exactly(std::string(TITLE) + std::string(USAGE) + std::string(TERMINATED))},
         .err = {exactly("Try 'keldrave --help'.\n")}},

        // Standard input and standard output.
        {.what = "- - : a pipe in, the source out, the transcript on standard error",
         .args = {"-", "-"},
         .status = status_complete,
         .out = {exactly(example_source("-", "-"))},
         .err = {exactly(example_transcript("-", "-"))},
         .input = fox},
        {.what = "- as input, a file as output",
         .args = {"-", "demo.prg"},
         .after = {{"demo.prg", example_source("-", "demo.prg")}},
         .status = status_complete,
         .out = {exactly(example_transcript("-", "demo.prg"))},
         .input = fox},
        {.what = "a file as input, - as output",
         .args = {"demo.fox", "-"},
         .before = {{"demo.fox", fox}},
         .after = {{"demo.fox", fox}},
         .status = status_complete,
         .out = {exactly(example_source("demo.fox", "-"))},
         .err = {exactly(example_transcript("demo.fox", "-"))}},
        {.what = "a text piped in gives no source on standard output",
         .args = {"-", "-"},
         .out = {exactly("")},
         .err = {exactly(refused("-", "-", NOT_COMPILED))},
         .input = text},
        {.what = "a text piped in leaves an existing output as it was",
         .args = {"-", "out.prg"},
         .before = {{"out.prg", old_source}},
         .after = {{"out.prg", old_source}},
         .out = {exactly(refused("-", "out.prg", NOT_COMPILED))},
         .input = text},
        {.what = "nothing piped in is an empty input",
         .args = {"-", "out.prg"},
         .after = {{"out.prg", std::nullopt}},
         .out = {exactly(refused("-", "out.prg", "         ...Empty input file.\n\n\n"))}},
    };
}

// Found by GoogleTest when it prints the parameter of a failed test. Without it the report would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const command_case& c) { return os << c.what; }

// The case's description as a test name: its words joined by underscores.
std::string case_name(const ::testing::TestParamInfo<command_case>& info) {
    // GoogleTest accepts only letters, digits and underscores in such a name and wants each one to
    // be different, so no two descriptions may come out the same after the change.
    return test_name(info.param.what);
}

// Takes the scratch folder from DriverRun and the case from the parameter interface. Each case is
// a test of its own, with its own folder and its own line in the report.
class CommandLine : public DriverRun, public ::testing::WithParamInterface<command_case> {};

TEST_P(CommandLine, LeavesTheFilesAndPrints) {
    const command_case& c = GetParam();
    for (const auto& [name, content] : c.before) {
        // Binary mode and a string with a known length keep zero bytes and line ends as they are.
        // The temporary stream is closed at the end of the statement, before the tool starts.
        std::ofstream(name, std::ios::binary) << content;
    }
    for (const std::string& folder : c.folders) fs::create_directory(folder);

    // The command is put together here and not by run_tool, because a case also sets the input,
    // the environment and the terminal and has to see standard error.
    std::vector<std::string> argv{keldrave_binary()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const process_result r = run_process(argv, {c.input, c.set_env, c.unset_env, c.pseudo_terminal});

    EXPECT_EQ(r.status, c.status);
    // The streams are compared before the files, and none of these checks ends the test, so a
    // failed case shows the status, both texts and the folder together.
    expect_text(r.out, c.out, "standard output");
    expect_text(r.err, c.err, "standard error");
    // Folders made for the case are expected to be there still, so they go into the set without
    // being listed under `after`.
    std::set<std::string> expected_names(c.folders.begin(), c.folders.end());
    for (const auto& [name, content] : c.after) {
        if (!content) {
            EXPECT_FALSE(fs::exists(name)) << name;
            // An absent file must not get into the set of expected names, and there is nothing to
            // read from it.
            continue;
        }
        // The listing below covers the scratch folder itself and not what is inside its folders,
        // so a name with a slash could never appear in it. The content of such a file is still
        // compared.
        if (name.find('/') == std::string::npos) expected_names.insert(name);
        EXPECT_EQ(read_file(name), *content) << name;
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    // Comparing the whole set finds files that no case thought of, such as a temporary file left
    // behind or an output made under a wrong name. Checking the listed names alone would miss
    // them.
    EXPECT_EQ(names, expected_names) << "the files and folders after the run";
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(command_cases()), case_name);

}  // namespace
}  // namespace keldrave::test
