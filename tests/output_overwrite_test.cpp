// An output that exists already is written over in place and cut to the
// new source: a run over an old file, longer or shorter, leaves what a run
// into a fresh file leaves, also when the run fails part of the way; and a
// run stopped by a signal leaves nothing of the old file behind what it
// wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/file_text.h"
#include "support/fox_builder.h"
#include "support/process.h"
#include "support/scratch_directory.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

namespace fs = std::filesystem;

using OutputOverwrite = scratch_directory;

// A line that writes a few dozen characters of source.
bytes busy_line(std::uint16_t n) {
    return record(OPCODE_STORE, {expr({name_item(0), word_const(5, n), code_byte(OPERATOR_PLUS)}),
                                 code_byte(CLAUSE_TO), name_item(1)});
}

// A main program and `procedures` procedures, each block full of busy lines.
bytes busy_program(std::uint16_t procedures, std::size_t lines_per_block) {
    fox_builder fox;
    fox.header(procedures);
    std::vector<std::string> directory;
    for (std::uint16_t k = 0; k <= procedures; ++k) {
        bytes code;
        for (std::size_t line = 0; line < lines_per_block; ++line) {
            const bytes one = busy_line(static_cast<std::uint16_t>(line));
            code.insert(code.end(), one.begin(), one.end());
        }
        fox.block(code, {"TOTAL", "COUNT"});
        if (k > 0) directory.push_back("PROC" + std::to_string(k));
    }
    fox.directory(directory);
    return fox.data();
}

char first_byte(const std::string& path) {
    char c = 0;
    std::ifstream(path, std::ios::binary).get(c);
    return c;
}

struct overwrite_case {
    std::string what;
    bytes program;
};

std::vector<overwrite_case> overwrite_cases() {
    const bytes whole = busy_program(3, 40);
    // Cut inside the last procedure's code: the run fails after writing the
    // blocks before it.
    fox_builder cut;
    cut.header(1).block(busy_line(1), {"TOTAL", "COUNT"}).length(100).code(busy_line(2)).directory({"SHOWTOTAL"});
    return {
        {"a program decoded whole", whole},
        {"a program whose last procedure runs past the end of the file", cut.data()},
    };
}

// Each program is decoded into a fresh file, then over an old file that is
// longer and over one that is shorter: the status, the transcript and every
// byte of the output must be the fresh run's.
TEST_F(OutputOverwrite, WritingOverAnOldFileLeavesWhatAFreshFileGets) {
    for (const overwrite_case& c : overwrite_cases()) {
        SCOPED_TRACE(c.what);
        write_file("in.fox", text_of(c.program));
        fs::remove("out.prg");
        const process_result fresh = run_process({keldrave_binary(), "in.fox", "out.prg"});
        const std::string fresh_source = read_file("out.prg");
        ASSERT_FALSE(fresh_source.empty());
        for (const std::size_t old_size : {fresh_source.size() * 3 + 1000, fresh_source.size() / 2}) {
            SCOPED_TRACE("old file of " + std::to_string(old_size) + " bytes");
            write_file("out.prg", std::string(old_size, 'X'));
            const process_result over = run_process({keldrave_binary(), "in.fox", "out.prg"});
            EXPECT_EQ(over.status, fresh.status);
            EXPECT_EQ(over.out, fresh.out);
            EXPECT_EQ(read_file("out.prg"), fresh_source);
        }
    }
}

// A run stopped by SIGTERM or SIGINT while it writes over a longer file
// leaves a start of the source and nothing of the old file: the signal
// cuts the file where the writing stands. The signal comes once the first
// bytes are written over (or after ten seconds, when the run may not have
// opened its output yet and must leave the old file whole).
TEST_F(OutputOverwrite, AStoppedRunLeavesNothingOfTheOldFile) {
    write_file("in.fox", text_of(busy_program(400, 1500)));
    fs::remove("out.prg");
    ASSERT_EQ(run_process({keldrave_binary(), "-j", "1", "in.fox", "out.prg"}).status, 0);
    const std::string whole = read_file("out.prg");
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
        const std::string old(whole.size() + 4096, 'X');
        write_file("out.prg", old);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string binary = keldrave_binary();
            std::freopen("/dev/null", "w", stdout);
            execl(binary.c_str(), binary.c_str(), "-j", "1", "in.fox", "out.prg", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Wait until the old file's first byte is written over, for at most
        // a few seconds: the run is then part of the way through.
        for (int tries = 0; tries < 100000 && first_byte("out.prg") == 'X'; ++tries) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        kill(child, signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string left = read_file("out.prg");
        // A run stopped before it wrote anything leaves the old file whole.
        if (left == old) continue;
        EXPECT_EQ(left.find('X'), std::string::npos) << "an old byte is left at " << left.find('X');
        EXPECT_EQ(whole.substr(0, left.size()), left) << "what is left is a start of the source";
    }
}

}  // namespace
}  // namespace keldrave::test
