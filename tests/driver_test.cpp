// The whole run as a user sees it: the console transcript, the output
// file's framing, the command line and the files that cannot be used.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/driver.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TITLE =
    "\n"
    "         F O X B A S E   D E C O M P I L E R \n\n"
    "         ___________________________________ \n\n";
constexpr std::string_view COMPLETE =
    "\n"
    "\n         K E L D R A V E  execution complete \n\n"
    "         ___________________________________ \n\n";
constexpr std::string_view TERMINATED =
    "         K E L D R A V E  execution terminated\n\n"
    "         ___________________________________ \n\n\n";
constexpr std::string_view USAGE =
    "\n\n         Specify both an input file and an output file.\n"
    "\n\n         The command line syntax is:"
    "\n\n         keldrave <input.fox> <output.prg> \n \n \n";

std::string names_line(std::string_view input, std::string_view output) {
    return "\n         Input  : " + std::string(input) + "\n\n         Output : " + std::string(output) + "\n";
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A scratch folder that is the working directory while a test runs.
class DriverRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "keldrave-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        saved_ = fs::current_path();
        fs::current_path(dir_);
        setenv("SOURCE_DATE_EPOCH", "634053909", 1);  // Sat Feb 03 14:05:09 1990 UTC
    }
    void TearDown() override {
        unsetenv("SOURCE_DATE_EPOCH");
        fs::current_path(saved_);
        fs::remove_all(dir_);
    }

    // Runs the tool with these arguments and returns its console transcript.
    std::string run_tool(std::vector<std::string> args) {
        args.insert(args.begin(), "keldrave");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::FILE* screen = std::tmpfile();
        std::FILE* saved = console;
        console = screen;
        status_ = run(static_cast<int>(args.size()), argv.data());
        console = saved;
        std::rewind(screen);
        std::string text;
        for (int c = std::fgetc(screen); c != EOF; c = std::fgetc(screen)) text.push_back(static_cast<char>(c));
        std::fclose(screen);
        return text;
    }

    fs::path dir_;
    fs::path saved_;
    int status_ = -1;
};

// A main program of five code bytes and one name, and one procedure of
// three code bytes without names: 78 bytes in all.
fox_builder worked_example() {
    fox_builder fox;
    fox.header(1)
        .block(record(OPCODE_USE, {name_item(0)}), {"TOTAL"})
        .block(record(OPCODE_LIST, {code_byte(CLAUSE_ALL)}))
        .directory({"SHOWTOTAL"});
    return fox;
}

TEST_F(DriverRun, WorkedExampleGivesTheTranscriptAndTheFramedOutput) {
    const fox_builder fox = worked_example();
    ASSERT_EQ(fox.data().size(), 78u);
    ASSERT_TRUE(fox.write("demo.fox"));

    const std::string console_text = run_tool({"demo.fox", "demo.prg"});

    EXPECT_EQ(status_, EXIT_OK);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", "demo.prg") +
                                "\n         demo.fox contains 5 bytes and 1 names.\n"
                                "         <Module showtotal contains 3 bytes and 0 names.\n" +
                                std::string(COMPLETE));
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

    EXPECT_EQ(status_, EXIT_OK);
    EXPECT_NE(console_text.find("\n         main.fox contains 2 bytes and 0 names.\n\n"), std::string::npos);
    EXPECT_EQ(read_file("main.prg"),
              "*\n*   main.prg\n*   Formatted from main.fox by Keldrave - Sat Feb 03 14:05:09 1990\n*\n"
              "QUIT\n*   EOF main.prg");
}

TEST_F(DriverRun, ProcedureNamesAreLowerCasedOnlyFromAToZ) {
    fox_builder fox;
    fox.header(1).block({}).block({}).directory({"MiX_\xC4Z9"});
    ASSERT_TRUE(fox.write("names.fox"));

    const std::string console_text = run_tool({"names.fox", "names.prg"});

    EXPECT_EQ(status_, EXIT_OK);
    EXPECT_NE(console_text.find("<Module mix_\xC4z9 contains 0 bytes and 0 names.\n"), std::string::npos);
    EXPECT_NE(read_file("names.prg").find("\n\nPROCEDURE mix_\xC4z9\n"), std::string::npos);
}

TEST_F(DriverRun, AReaderFailureEndsWithItsMessageAndTheTerminationBanner) {
    fox_builder fox;
    fox.header(0).length(10).code({0x01});  // the code bytes stop short
    ASSERT_TRUE(fox.write("short.fox"));

    const std::string console_text = run_tool({"short.fox", "short.prg"});

    EXPECT_EQ(status_, EXIT_FAILED);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("short.fox", "short.prg") +
                                "\n         short.fox contains 8 bytes          ...Unexpected end of file.\n\n\n" +
                                std::string(TERMINATED));
    EXPECT_EQ(read_file("short.prg"), "");
}

// The output goes through a buffer of its own: a run whose text is several
// times that buffer, ended by a failure, must keep every line of it.
TEST(Decompile, AFailureAfterMoreTextThanTheOutputBufferKeepsAllOfIt) {
    constexpr std::size_t LINES = 30000;  // 60,000 code bytes, 210,000 characters of source
    bytes code;
    for (std::size_t i = 0; i < LINES; ++i) {
        const bytes line = record(OPCODE_RETURN);
        code.insert(code.end(), line.begin(), line.end());
    }
    fox_builder fox;
    fox.header(1).block(code).length(0).directory({"LAST"});

    const run_result r = run_bytes(fox.data());

    EXPECT_EQ(r.status, EXIT_FAILED);
    std::string lines;
    for (std::size_t i = 0; i < LINES; ++i) lines += i == 0 ? "RETURN" : "\nRETURN";
    const std::size_t body = r.output.find("*\nRETURN\n") + 2;
    ASSERT_NE(body, std::string::npos + 2);
    EXPECT_EQ(r.output.substr(body), lines + "\n\nPROCEDURE last\n");
}

TEST_F(DriverRun, AnyArgumentCountButTwoPrintsTheUsage) {
    const std::vector<std::vector<std::string>> command_lines{{}, {"a.fox"}, {"a.fox", "b.prg", "c"}};
    for (const auto& args : command_lines) {
        const std::string console_text = run_tool(args);
        EXPECT_EQ(status_, EXIT_FAILED);
        EXPECT_EQ(console_text, std::string(TITLE) + std::string(USAGE) + std::string(TERMINATED));
        EXPECT_TRUE(fs::is_empty(dir_)) << "no file may be created";
    }
}

TEST_F(DriverRun, AMissingInputCreatesNoOutput) {
    const std::string console_text = run_tool({"missing.fox", "out.prg"});

    EXPECT_EQ(status_, EXIT_FAILED);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("missing.fox", "out.prg") +
                                "         Can not open input file.\n\n\n" + std::string(TERMINATED));
    EXPECT_FALSE(fs::exists("out.prg"));
}

TEST_F(DriverRun, AnOutputThatCannotBeOpenedIsReported) {
    ASSERT_TRUE(worked_example().write("demo.fox"));
    fs::create_directory("folder");

    const std::string console_text = run_tool({"demo.fox", "folder"});

    EXPECT_EQ(status_, EXIT_FAILED);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", "folder") +
                                "         Can not open output file.\n\n\n" + std::string(TERMINATED));
}

TEST_F(DriverRun, AnOutputThatCannotBeWrittenIsAFailure) {
    ASSERT_TRUE(worked_example().write("demo.fox"));
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";

    const std::string console_text = run_tool({"demo.fox", "/dev/full"});

    EXPECT_EQ(status_, EXIT_FAILED);
    EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", "/dev/full") +
                                "\n         demo.fox contains 5 bytes and 1 names.\n"
                                "         <Module showtotal contains 3 bytes and 0 names.\n"
                                "         Can not write output file.\n\n\n" +
                                std::string(TERMINATED));
}

// A pipe cannot go back to the header after the directory step.
TEST(Decompile, AnInputThatCannotBeRepositionedIsRefused) {
    const bytes file = fox_builder().header(0).block(record(OPCODE_QUIT)).data();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(ends[1]);
    std::FILE* in = fdopen(ends[0], "rb");
    captured_output out;
    captured_output screen;
    std::FILE* saved = console;
    console = screen.stream();
    const int status = decompile(in, out.stream(), "pipe", "out.prg");
    console = saved;
    std::fclose(in);

    EXPECT_EQ(status, EXIT_FAILED);
    EXPECT_EQ(screen.text(), "         ...Can not position in input file.\n\n\n");
    EXPECT_EQ(out.text(), "");
}

// Opening the output first would empty the only copy of the compiled program.
TEST_F(DriverRun, InputAndOutputNamingOneFileAreRefusedAndTheFileKept) {
    ASSERT_TRUE(worked_example().write("demo.fox"));
    const std::string original = read_file("demo.fox");
    fs::create_symlink("demo.fox", "link.prg");
    fs::create_hard_link("demo.fox", "hard.prg");

    for (const std::string output : {"demo.fox", "./demo.fox", "link.prg", "hard.prg"}) {
        const std::string console_text = run_tool({"demo.fox", output});
        EXPECT_EQ(status_, EXIT_FAILED) << output;
        EXPECT_EQ(console_text, std::string(TITLE) + names_line("demo.fox", output) +
                                    "         Input and output are the same file.\n\n\n" + std::string(TERMINATED));
        EXPECT_EQ(read_file("demo.fox"), original) << output;
    }
}

TEST_F(DriverRun, WithoutSourceDateEpochTheDateIsTheLocalTime) {
    unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_TRUE(worked_example().write("demo.fox"));
    run_tool({"demo.fox", "demo.prg"});

    const std::string output = read_file("demo.prg");
    const std::string prefix = "*\n*   demo.prg\n*   Formatted from demo.fox by Keldrave - ";
    ASSERT_EQ(output.compare(0, prefix.size(), prefix), 0);
    const std::string date = output.substr(prefix.size(), 25);
    EXPECT_EQ(date.size(), 25u);
    EXPECT_EQ(date[24], '\n');
    EXPECT_NE(date.find(" 1990\n"), 20u) << "the fixed instant must not leak into the local date";
}

}  // namespace
}  // namespace keldrave::test
