// Batch mode as a user sees it: which files a walk finds, the names of their
// outputs, outputs and transcripts equal to those of one classic run per
// file, the console lines in order, the summary and the exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "support/process.h"
#include "support/scratch_directory.h"

namespace keldrave::test {
namespace {

namespace fs = std::filesystem;

// Every regular file below `root`, by its path relative to it, with its bytes.
std::map<std::string, std::string> read_tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) tree[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    }
    return tree;
}

// The console without the summary's time, which differs from run to run.
std::string without_time(const std::string& console) {
    const std::size_t at = console.rfind(", in ");
    return at == std::string::npos ? console : console.substr(0, at);
}

// ---- Compiled files ----

// A main program and one procedure: 2 blocks, 8 bytes, 1 name.
bytes with_procedure() {
    fox_builder fox;
    fox.header(1)
        .block(record(0x51, {name_item(0)}), {"TOTAL"})  // USE total
        .block(record(0x2B, {code_byte(0x15)}))            // LIST ALL
        .directory({"SHOWTOTAL"});
    return fox.data();
}

bytes main_only() {
    fox_builder fox;
    fox.header(0).block(record(0x38));  // QUIT
    return fox.data();
}

// The first trailer byte is not 0x01: a warning, and the run goes on.
bytes trailer_warning() {
    fox_builder fox;
    fox.header(0).length(4).code(record(0x38)).trailer(0, 0x07);
    return fox.data();
}

// Ends inside the main program's code bytes: the output is created, then
// the run fails.
bytes cut_short() {
    fox_builder fox;
    fox.header(0).length(10).code({0x01});
    return fox.data();
}

// No compiled program's signature: refused before any output is opened.
bytes not_compiled() {
    fox_builder fox;
    fox.header(0, 0x00).block(record(0x38));
    return fox.data();
}

void write_bytes(const fs::path& path, const bytes& data) {
    fs::create_directories(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A scratch folder that is the working directory while a test runs, with a
// fixed date for the header comments of both kinds of run.
class BatchRun : public scratch_directory {
protected:
    process_result run_tool(std::vector<std::string> args, const process_options& how = {}) {
        args.insert(args.begin(), keldrave_binary());
        return run_process(args, how);
    }
};

// One input of the mixed tree: where it lies, what it holds, the output
// path its batch run writes and the word of its console line.
struct tree_file {
    std::string input;
    bytes data;
    std::string output;
    std::string word;
};

// Valid and damaged files with mixed-case extensions in nested folders, in
// the order the console lists them; extra/MENU.FOX, given by itself after
// the folder, would write the same output as app/MENU.FOX and so gets the
// next free name.
std::vector<tree_file> mixed_tree() {
    return {
        {"app/MENU.FOX", with_procedure(), "out/MENU.PRG", "ok"},
        {"app/Report.Fox", main_only(), "out/Report.prg", "ok"},
        {"app/empty.fox", {}, "out/empty.prg", "failed"},
        {"app/main.fox", with_procedure(), "out/main.prg", "ok"},
        {"app/sub/CUT.FOX", cut_short(), "out/sub/CUT.PRG", "failed"},
        {"app/sub/deep/WARN.FOX", trailer_warning(), "out/sub/deep/WARN.PRG", "warning"},
        {"app/sub/deep/notfox.fox", not_compiled(), "out/sub/deep/notfox.prg", "failed"},
        {"extra/MENU.FOX", main_only(), "out/MENU~2.PRG", "warning"},
    };
}

void write_mixed_tree() {
    for (const tree_file& file : mixed_tree()) write_bytes(file.input, file.data);
    std::ofstream("app/readme.txt") << "not a compiled program\n";
    std::ofstream("app/sub/OLD.PRG") << "* source, left alone\n";
}

TEST_F(BatchRun, EachFileGetsTheOutputAndTranscriptOfItsClassicRun) {
    write_mixed_tree();
    const process_result batch = run_tool({"--transcript", "-o", "out", "app", "extra/MENU.FOX", "missing.fox"});
    fs::rename("out", "batch-out");

    // The classic runs, one per file in the same order, with the same names.
    std::vector<tree_file> files = mixed_tree();
    files.push_back({"missing.fox", {}, "out/missing.prg", "failed"});
    std::map<std::string, std::string> logs;
    std::vector<int> statuses;
    for (const tree_file& file : files) {
        fs::create_directories(fs::path(file.output).parent_path());
        const process_result classic = run_tool({file.input, file.output});
        statuses.push_back(classic.status);
        const std::string stem = file.output.substr(4, file.output.size() - 8);
        logs[stem + ".log"] = classic.out;
    }
    std::map<std::string, std::string> expected = read_tree("out");
    expected.insert(logs.begin(), logs.end());

    EXPECT_EQ(read_tree("batch-out"), expected);
    const std::vector<std::string> lines = lines_of(batch.out);
    ASSERT_EQ(lines.size(), files.size() + 1);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string word = lines[i].substr(0, lines[i].find(' '));
        EXPECT_EQ(word, files[i].word) << lines[i];
        EXPECT_EQ(word == "failed", statuses[i] == status_failed) << lines[i];
        EXPECT_EQ(lines[i].substr(9, files[i].input.size() + 2), files[i].input + "  ") << lines[i];
    }
    EXPECT_EQ(without_time(lines.back()), "9 files: 5 complete, 2 with warnings, 4 failed");
    EXPECT_EQ(batch.status, status_failed);
}

TEST_F(BatchRun, LinesTellTheSizesOrTheMessage) {
    write_mixed_tree();
    const process_result batch = run_tool({"-o", "out", "app/MENU.FOX", "app/Report.Fox", "app/sub/CUT.FOX",
                                           "app/sub/deep/WARN.FOX", "app/sub/deep/notfox.fox"});
    EXPECT_EQ(without_time(batch.out),
              "ok       app/MENU.FOX  2 blocks, 8 bytes, 1 name\n"
              "ok       app/Report.Fox  1 block, 2 bytes, 0 names\n"
              "failed   app/sub/CUT.FOX  Unexpected end of file; try: keldrave --salvage -o out app/sub/CUT.FOX\n"
              "warning  app/sub/deep/WARN.FOX  Warning - possible error in trailer\n"
              "failed   app/sub/deep/notfox.fox  File is not a compiled Foxbase program\n"
              "5 files: 3 complete, 1 with warnings, 2 failed");
    // Given by themselves, the files have no folder below the output's.
    EXPECT_TRUE(fs::exists("out/CUT.PRG"));
    EXPECT_FALSE(fs::exists("out/notfox.prg"));
}

// The texts that batch lines have of their own are those the manual page
// promises, word for word: the failures that the classic run ends without
// a message, and a path that does not exist.
TEST_F(BatchRun, LinesOfTheirOwnSayWhatTheManualPageSays) {
    const std::string manual = read_file(KELDRAVE_MANUAL_PAGE);
    struct own_line {
        std::string file;
        bytes data;  // none: the file does not exist
        std::string detail;
    };
    const std::vector<own_line> lines{
        {"zero.fox", fox_builder().header(0).length(0).data(), "Code block length of 0"},
        {"names.fox", fox_builder().header(0).length(4).code(record(0x38)).trailer(32768).data(),
         "Names count of 32768 or more"},
        {"missing.fox", {}, "Can not open input file"},
    };
    for (const own_line& line : lines) {
        if (!line.data.empty()) write_bytes(line.file, line.data);
        const process_result batch = run_tool({"-o", "out", line.file});
        // The text, then the end of the line or the system's reason behind a colon.
        const std::string start = "failed   " + line.file + "  " + line.detail;
        EXPECT_TRUE(batch.out.starts_with(start + "\n") || batch.out.starts_with(start + ": ")) << batch.out;
        EXPECT_NE(manual.find(".B \"" + line.detail + "\""), std::string::npos) << line.detail;
    }
}

// The command a failed line suggests salvages the file into the output
// that the batch run wrote, for a file found under a folder and for one
// whose output was renamed.
TEST_F(BatchRun, ASalvageHintWritesTheOutputItsLineNames) {
    write_bytes("app/sub/CUT.FOX", cut_short());
    write_bytes("app/sub/cut.fox", cut_short());
    const process_result batch = run_tool({"-o", "out", "app"});
    const std::vector<std::pair<std::string, std::string>> hinted{{"app/sub/CUT.FOX", "out/sub/CUT.PRG"},
                                                                  {"app/sub/cut.fox", "out/sub/cut~2.prg"}};
    for (const auto& [input, output] : hinted) {
        const std::size_t line = batch.out.find("failed   " + input + "  ");
        ASSERT_NE(line, std::string::npos) << batch.out;
        const std::size_t hint = batch.out.find("; try: keldrave ", line);
        ASSERT_NE(hint, std::string::npos) << batch.out;
        std::istringstream words(batch.out.substr(hint + 16, batch.out.find('\n', hint) - hint - 16));
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        ASSERT_EQ(args.front(), "--salvage") << input;
        const process_result salvaged = run_tool(args);
        EXPECT_EQ(salvaged.status, status_failed) << input;
        EXPECT_NE(read_file(output).find("*   Salvage: "), std::string::npos) << input << " into " << output;
    }
}

TEST_F(BatchRun, OneWorkerGivesWhatManyGive) {
    write_mixed_tree();
    for (unsigned i = 0; i < 60; ++i) {
        const std::string folder = "app/many/" + std::to_string(i % 4) + "/";
        write_bytes(folder + "P" + std::to_string(i) + (i % 3 == 0 ? ".FOX" : ".fox"),
                    i % 7 == 0 ? cut_short() : with_procedure());
    }
    const process_result one = run_tool({"-j", "1", "--transcript", "-o", "out", "app"});
    const std::map<std::string, std::string> one_tree = read_tree("out");
    fs::remove_all("out");
    const process_result many = run_tool({"--transcript", "-o", "out", "app"});

    EXPECT_EQ(read_tree("out"), one_tree);
    EXPECT_EQ(without_time(many.out), without_time(one.out));
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(lines_of(many.out).size(), 68u);
}

// What the summary counts and the exit status, by what the files hold.
TEST_F(BatchRun, SummaryCountsAndExitStatus) {
    struct summary_case {
        const char* what;
        std::vector<bytes> files;
        const char* summary;
        int status;
    };
    const std::vector<summary_case> cases{
        {"all complete", {with_procedure(), main_only()}, "2 files: 2 complete, 0 with warnings, 0 failed", 0},
        {"a warning", {main_only(), trailer_warning()}, "2 files: 2 complete, 1 with warnings, 0 failed", 0},
        {"a failure", {main_only(), cut_short(), not_compiled()}, "3 files: 1 complete, 0 with warnings, 2 failed", 12},
        {"one file", {main_only()}, "1 file: 1 complete, 0 with warnings, 0 failed", 0},
    };
    for (const summary_case& c : cases) {
        fs::remove_all("in");
        fs::remove_all("out");
        fs::create_directory("in");
        for (std::size_t i = 0; i < c.files.size(); ++i) write_bytes("in/F" + std::to_string(i) + ".FOX", c.files[i]);

        const process_result r = run_tool({"-o", "out", "in"});

        EXPECT_EQ(without_time(lines_of(r.out).back()), c.summary) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

// A compiled program, and anything that is not a regular file (a FIFO
// would make the run wait for a reader), where an output would go.
TEST_F(BatchRun, OutputsThatMustNotBeWrittenAreLeftAlone) {
    write_bytes("app/MENU.FOX", with_procedure());
    write_bytes("app/PIPE.FOX", with_procedure());
    write_bytes("app/main.fox", main_only());
    write_bytes("app/CUT.FOX", cut_short());
    write_bytes("out/MENU.PRG", main_only());
    ASSERT_EQ(mkfifo("out/PIPE.PRG", 0666), 0);
    fs::create_directories("out/CUT.log");

    const process_result r = run_tool({"--transcript", "-o", "out", "app"});

    // The source's own failure comes before its transcript's.
    EXPECT_EQ(without_time(r.out),
              "failed   app/CUT.FOX  Unexpected end of file; Can not write transcript file: Is a directory; "
              "try: keldrave --salvage -o out app/CUT.FOX\n"
              "failed   app/MENU.FOX  Output file is a compiled program\n"
              "failed   app/PIPE.FOX  Can not open output file: Not a regular file\n"
              "ok       app/main.fox  1 block, 2 bytes, 0 names\n"
              "4 files: 1 complete, 0 with warnings, 3 failed");
    EXPECT_TRUE(fs::is_fifo("out/PIPE.PRG"));
    EXPECT_EQ(r.status, status_failed);
    const bytes kept = main_only();
    EXPECT_EQ(read_file("out/MENU.PRG"), std::string(kept.begin(), kept.end()));
    EXPECT_NE(read_file("out/MENU.log").find("Output file is a compiled program."), std::string::npos);
}

// A dangling link is what the walk leaves of a file removed before its
// decode: it is listed, and opening it fails. Unlike an unreadable mode,
// this holds when the tests run as root.
TEST_F(BatchRun, AFileGoneBeforeItsDecodeFailsAndTheOthersGoOn) {
    write_bytes("app/A.FOX", main_only());
    fs::create_symlink("vanished.fox", "app/B.FOX");
    write_bytes("app/C.FOX", with_procedure());

    const process_result r = run_tool({"-o", "out", "app"});

    EXPECT_EQ(without_time(r.out),
              "ok       app/A.FOX  1 block, 2 bytes, 0 names\n"
              "failed   app/B.FOX  Can not open input file: No such file or directory\n"
              "ok       app/C.FOX  2 blocks, 8 bytes, 1 name\n"
              "3 files: 2 complete, 0 with warnings, 1 failed");
    EXPECT_EQ(r.status, status_failed);
    EXPECT_FALSE(fs::exists("out/B.PRG"));
    EXPECT_TRUE(fs::exists("out/C.PRG"));
}

// The walk takes files and links to files whose names end in .fox in any
// case, sorted by name; it goes into folders (one named like a program
// too) but not through links to folders, and leaves pipes alone.
TEST_F(BatchRun, TheWalkFindsCompiledFilesOnly) {
    write_bytes("app/b.fox", main_only());
    write_bytes("app/lib.fox/Z.fOx", main_only());
    write_bytes("app/a.foxx", main_only());
    write_bytes("app/fox", main_only());
    write_bytes("elsewhere/c.fox", with_procedure());
    fs::create_symlink("../elsewhere/c.fox", "app/link.FOX");
    fs::create_directory_symlink("..", "app/up");
    ASSERT_EQ(mkfifo("app/pipe.fox", 0666), 0);

    const process_result r = run_tool({"-o", "out", "app/"});

    EXPECT_EQ(without_time(r.out),
              "ok       app/b.fox  1 block, 2 bytes, 0 names\n"
              "ok       app/lib.fox/Z.fOx  1 block, 2 bytes, 0 names\n"
              "ok       app/link.FOX  2 blocks, 8 bytes, 1 name\n"
              "3 files: 3 complete, 0 with warnings, 0 failed");
    const std::string header = "*\n*   out/lib.fox/Z.prg\n*   Formatted from app/lib.fox/Z.fOx by Keldrave";
    EXPECT_EQ(read_file("out/lib.fox/Z.prg").substr(0, header.size()), header);
    EXPECT_TRUE(fs::exists("out/link.PRG"));
}

TEST_F(BatchRun, ProgressIsShownOnATerminalOnly) {
    write_bytes("app/A.FOX", main_only());
    write_bytes("app/B.FOX", with_procedure());

    const process_result piped = run_tool({"-o", "out", "app"});
    process_options terminal;
    terminal.pseudo_terminal = true;
    const process_result shown = run_tool({"-o", "out", "app"}, terminal);

    EXPECT_EQ(piped.out.find_first_of("\r\x1b"), std::string::npos);
    EXPECT_NE(shown.out.find("\r\x1b[K"), std::string::npos);
    EXPECT_NE(shown.out.find("of 2 files"), std::string::npos);
    EXPECT_NE(shown.out.find("ok       app/B.FOX"), std::string::npos);
    EXPECT_NE(shown.out.find("2 files: 2 complete, 0 with warnings, 0 failed"), std::string::npos);
}


// ---- Outputs that would meet ----

// Inputs whose outputs would be one file (letter case aside, as on a file
// system that ignores it) each get a name of their own; one input named
// twice is decoded once.
TEST_F(BatchRun, NoTwoFilesWriteOneOutput) {
    struct collision_case {
        const char* what;
        std::vector<std::pair<std::string, bytes>> inputs;
        std::vector<std::pair<std::string, std::string>> links;  // link, its target
        std::vector<std::string> args;
        std::string console;
        std::map<std::string, std::string> outputs;  // output -> the input whose classic run it equals
    };
    const std::vector<collision_case> cases{
        {"one name under two PATHs",
         {{"v1/MAIN.FOX", main_only()}, {"v2/MAIN.FOX", with_procedure()}},
         {},
         {"--transcript", "-o", "out", "v1", "v2"},
         "ok       v1/MAIN.FOX  1 block, 2 bytes, 0 names\n"
         "warning  v2/MAIN.FOX  Same output name as v1/MAIN.FOX: written as out/MAIN~2.PRG\n"
         "2 files: 2 complete, 1 with warnings, 0 failed",
         {{"out/MAIN.PRG", "v1/MAIN.FOX"}, {"out/MAIN~2.PRG", "v2/MAIN.FOX"}}},
        {"names that differ in letter case only",
         {{"app/a.Fox", main_only()}, {"app/A.FOX", with_procedure()}, {"app/a.fox", cut_short()}},
         {},
         {"-o", "out", "app"},
         "ok       app/A.FOX  2 blocks, 8 bytes, 1 name\n"
         "warning  app/a.Fox  Same output name as app/A.FOX: written as out/a~2.prg\n"
         "failed   app/a.fox  Unexpected end of file; Same output name as app/A.FOX: written as out/a~3.prg; "
         "try: keldrave --salvage app/a.fox out/a~3.prg\n"
         "3 files: 2 complete, 1 with warnings, 1 failed",
         {{"out/A.PRG", "app/A.FOX"}, {"out/a~2.prg", "app/a.Fox"}, {"out/a~3.prg", "app/a.fox"}}},
        {"a name another input has already",
         {{"app/X.FOX", main_only()}, {"app/X~2.FOX", with_procedure()}, {"extra/X.FOX", trailer_warning()}},
         {},
         {"-o", "out", "app", "extra/X.FOX"},
         "ok       app/X.FOX  1 block, 2 bytes, 0 names\n"
         "ok       app/X~2.FOX  2 blocks, 8 bytes, 1 name\n"
         "warning  extra/X.FOX  Warning - possible error in trailer; Same output name as app/X.FOX: written as "
         "out/X~3.PRG\n"
         "3 files: 3 complete, 1 with warnings, 0 failed",
         {{"out/X.PRG", "app/X.FOX"}, {"out/X~2.PRG", "app/X~2.FOX"}, {"out/X~3.PRG", "extra/X.FOX"}}},
        {"a file beside a folder of its output's name, at any -j",
         {{"app/A.FOX", main_only()}, {"app/A.PRG/B.FOX", with_procedure()}},
         {},
         {"-j", "2", "-o", "out", "app"},
         "warning  app/A.FOX  Same output name as app/A.PRG: written as out/A~2.PRG\n"
         "ok       app/A.PRG/B.FOX  2 blocks, 8 bytes, 1 name\n"
         "2 files: 2 complete, 1 with warnings, 0 failed",
         {{"out/A~2.PRG", "app/A.FOX"}, {"out/A.PRG/B.PRG", "app/A.PRG/B.FOX"}}},
        {"names that differ in the case of a letter beyond ASCII",
         {{"app/\xC3\xA9.fox", main_only()}, {"app/\xC3\x89.FOX", with_procedure()}},
         {},
         {"-o", "out", "app"},
         "ok       app/\xC3\x89.FOX  2 blocks, 8 bytes, 1 name\n"
         "warning  app/\xC3\xA9.fox  Same output name as app/\xC3\x89.FOX: written as out/\xC3\xA9~2.prg\n"
         "2 files: 2 complete, 1 with warnings, 0 failed",
         {{"out/\xC3\x89.PRG", "app/\xC3\x89.FOX"}, {"out/\xC3\xA9~2.prg", "app/\xC3\xA9.fox"}}},
        {"one file by two paths",
         {{"app/A.FOX", main_only()}},
         {},
         {"-o", "out", "app/A.FOX", "./app/A.FOX", "app"},
         "ok       app/A.FOX  1 block, 2 bytes, 0 names\n"
         "1 file: 1 complete, 0 with warnings, 0 failed",
         {{"out/A.PRG", "app/A.FOX"}}},
        {"a link to a file already listed",
         {{"app/A.FOX", main_only()}},
         {{"app/Z.FOX", "A.FOX"}},
         {"-o", "out", "app"},
         "ok       app/A.FOX  1 block, 2 bytes, 0 names\n"
         "1 file: 1 complete, 0 with warnings, 0 failed",
         {{"out/A.PRG", "app/A.FOX"}}},
    };
    for (const collision_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* folder : {"app", "v1", "v2", "extra", "out", "classic"}) fs::remove_all(folder);
        for (const auto& [path, data] : c.inputs) write_bytes(path, data);
        for (const auto& [link, target] : c.links) fs::create_symlink(target, link);

        const process_result r = run_tool(c.args);

        EXPECT_EQ(without_time(r.out), c.console);
        std::map<std::string, std::string> expected;
        for (const auto& [output, input] : c.outputs) {
            // The classic run of that input under the same output name.
            fs::create_directories("classic");
            const std::string classic_output = "classic/" + output;
            fs::create_directories(fs::path(classic_output).parent_path());
            const process_result classic = run_tool({input, output + ".classic"});
            std::string source = read_file(output + ".classic");
            fs::remove(output + ".classic");
            // The header and end comments name the output; the classic run's
            // name is the batch output's with ".classic" behind it.
            for (std::size_t at; (at = source.find(output + ".classic")) != std::string::npos;) {
                source.erase(at + output.size(), 8);
            }
            expected[output.substr(4)] = source;
            if (std::find(c.args.begin(), c.args.end(), "--transcript") != c.args.end()) {
                std::string log = classic.out;
                for (std::size_t at; (at = log.find(output + ".classic")) != std::string::npos;) {
                    log.erase(at + output.size(), 8);
                }
                expected[output.substr(4, output.size() - 8) + ".log"] = log;
            }
        }
        EXPECT_EQ(read_tree("out"), expected);
    }
}

// ---- Options of batch mode ----

TEST_F(BatchRun, OptionsShapeTheRun) {
    struct option_case {
        const char* what;
        std::vector<std::string> args;
        std::string console;  // without the summary's time
        std::string errors;
        int status;
        std::map<std::string, std::string> outputs_before{};
        std::vector<std::string> outputs_after;  // every file under out/ afterwards
    };
    const std::string kept = "* edited by hand\n";
    const std::vector<option_case> cases{
        {"-q shows only failures, warnings and the summary",
         {"-q", "-o", "out", "app"},
         "failed   app/CUT.FOX  Unexpected end of file; try: keldrave --salvage -o out app/CUT.FOX\n"
         "warning  app/WARN.FOX  Warning - possible error in trailer\n"
         "3 files: 2 complete, 1 with warnings, 1 failed",
         "",
         status_failed,
         {},
         {"CUT.PRG", "MAIN.PRG", "WARN.PRG"}},
        {"-n leaves an existing output alone and counts it as skipped",
         {"-n", "-o", "out", "app"},
         "failed   app/CUT.FOX  Unexpected end of file; try: keldrave --salvage -o out app/CUT.FOX\n"
         "skipped  app/MAIN.FOX  Output exists: out/MAIN.PRG\n"
         "warning  app/WARN.FOX  Warning - possible error in trailer\n"
         "3 files: 1 complete, 1 with warnings, 1 failed, 1 skipped",
         "",
         status_failed,
         {{"MAIN.PRG", kept}},
         {"CUT.PRG", "MAIN.PRG", "WARN.PRG"}},
        {"options may follow the operands",
         {"app/MAIN.FOX", "-o", "out", "--transcript"},
         "ok       app/MAIN.FOX  2 blocks, 8 bytes, 1 name\n"
         "1 file: 1 complete, 0 with warnings, 0 failed",
         "",
         status_complete,
         {},
         {"MAIN.PRG", "MAIN.log"}},
        {"--salvage with -o salvages every file",
         {"--salvage", "-o", "out", "app/CUT.FOX", "app/MAIN.FOX"},
         "failed   app/CUT.FOX  Salvaged 0 of 1 block whole, 1 in part; lost: 7 code bytes\n"
         "ok       app/MAIN.FOX  Salvaged 2 of 2 blocks whole; nothing lost\n"
         "2 files: 1 complete, 0 with warnings, 1 failed",
         "",
         status_failed,
         {},
         {"CUT.PRG", "MAIN.PRG"}},
        {"a folder without a compiled program is an error, the others are decoded",
         {"-o", "out", "app/MAIN.FOX", "nothing"},
         "ok       app/MAIN.FOX  2 blocks, 8 bytes, 1 name\n"
         "1 file: 1 complete, 0 with warnings, 0 failed",
         "keldrave: no compiled program found under nothing\n",
         status_failed,
         {},
         {"MAIN.PRG"}},
    };
    write_bytes("app/MAIN.FOX", with_procedure());
    write_bytes("app/CUT.FOX", cut_short());
    write_bytes("app/WARN.FOX", trailer_warning());
    fs::create_directories("nothing/sub");
    write_file("nothing/readme.txt", "no programs here\n");
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("out");
        for (const auto& [name, text] : c.outputs_before) {
            fs::create_directories("out");
            write_file("out/" + name, text);
        }

        const process_result r = run_tool(c.args);

        EXPECT_EQ(without_time(r.out), c.console);
        EXPECT_EQ(r.err, c.errors);
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> after;
        for (const auto& [name, text] : read_tree("out")) after.push_back(name);
        EXPECT_EQ(after, c.outputs_after);
        for (const auto& [name, text] : c.outputs_before) EXPECT_EQ(read_file("out/" + name), text) << name;
    }
    // Salvage in batch mode writes what the salvage of each file writes.
    run_tool({"--salvage", "-o", "out", "app/CUT.FOX"});
    const process_result one = run_tool({"--salvage", "app/CUT.FOX", "out/CUT.PRG.one"});
    std::string salvaged = read_file("out/CUT.PRG.one");
    salvaged.erase(salvaged.find("CUT.PRG.one") + 7, 4);
    salvaged.erase(salvaged.rfind("CUT.PRG.one") + 7, 4);
    EXPECT_EQ(read_file("out/CUT.PRG"), salvaged);
}

// An output folder that cannot take the outputs is reported once, before
// any file is decoded.
TEST_F(BatchRun, AnUnusableOutputFolderIsReportedOnce) {
    write_bytes("app/A.FOX", main_only());
    write_bytes("app/B.FOX", with_procedure());
    write_file("taken", "a file where the folder would go\n");
    struct folder_case {
        const char* what;
        std::string folder;
        std::string error;
    };
    const std::vector<folder_case> cases{
        {"a file in its place", "taken", "keldrave: taken: Not a directory\n"},
        {"a file in the place of a folder above it", "taken/out", "keldrave: taken/out: Not a directory\n"},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.what);
        const process_result r = run_tool({"-o", c.folder, "app"});
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.status, status_failed);
    }
    EXPECT_EQ(read_file("taken"), "a file where the folder would go\n");
}

}  // namespace
}  // namespace keldrave::test
