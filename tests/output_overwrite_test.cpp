// What an output becomes: a run over an old file, longer or shorter, leaves
// what a run into a fresh file leaves, also when the run fails part of the
// way; the old file's permissions, links and kind are respected; and a run
// stopped at any point leaves under every output's name either the old
// file or the whole new one, and no file of its own beside them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/platform/files.h"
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

// The files of a folder and the folders below it, with their bytes.
std::map<std::string, std::string> files_under(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = read_file(entry.path());
    }
    return files;
}

// The new files a run leaves beside its outputs, anywhere below `root`.
std::vector<std::string> temporaries_under(const fs::path& root) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().filename().string().starts_with(".keldrave-")) found.push_back(entry.path().string());
    }
    return found;
}

bool temporary_exists(const fs::path& root) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(".keldrave-")) return true;
    }
    return false;
}

// Whether the process has a new output open: a file with no name yet
// (the system shows it as deleted), or a temporary one under `root`.
bool new_file_open(pid_t process, const fs::path& root) {
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(process) + "/fd", error), end; it != end;
         it.increment(error)) {
        const fs::path target = fs::read_symlink(it->path(), error);
        if (!error && target.string().ends_with(" (deleted)") && target.string().starts_with("/")) return true;
    }
    return temporary_exists(root);
}

// Whether files with no name can be made in the current folder.
bool unnamed_files_work() {
    const int fd = open(".", O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Waits, for at most five seconds, until the process has a new output open:
// its checks are done.
void wait_for_new_file(pid_t process) {
    for (int tries = 0; tries < 100000 && !new_file_open(process, "."); ++tries) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

// Starts the command with its standard output and error on /dev/null and
// no core file.
pid_t start(const std::vector<std::string>& args) {
    std::fflush(nullptr);  // the child would write out what waits in the buffers
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<std::string> argv{keldrave_binary()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    return child;
}

using OutputRules = scratch_directory;

// What a user may rely on when an output exists: its permission bits are
// kept, a symbolic link is replaced where it leads and stays a link, and a
// second hard link keeps the old bytes.
TEST_F(OutputRules, AnExistingOutputKeepsItsModeAndItsLinks) {
    write_file("in.fox", text_of(busy_program(1, 3)));
    ASSERT_EQ(run_process({keldrave_binary(), "in.fox", "fresh.prg"}).status, 0);
    const std::string source = read_file("fresh.prg");
    const auto named = [&](const std::string& name) {
        std::string text = source;
        for (std::size_t at; (at = text.find("fresh.prg")) != std::string::npos;) text.replace(at, 9, name);
        return text;
    };

    write_file("kept.prg", "old\n");
    chmod("kept.prg", 0640);
    // Root may give the new file the old one's owner and group, as it does.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("kept.prg", 65534, 65534), 0);
    }
    EXPECT_EQ(run_process({keldrave_binary(), "in.fox", "kept.prg"}).status, 0);
    EXPECT_EQ(read_file("kept.prg"), named("kept.prg"));
    struct stat st {};
    ASSERT_EQ(stat("kept.prg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }

    fs::create_directory("real");
    write_file("real/target.prg", "old\n");
    fs::create_symlink("real/target.prg", "link.prg");
    EXPECT_EQ(run_process({keldrave_binary(), "in.fox", "link.prg"}).status, 0);
    EXPECT_TRUE(fs::is_symlink("link.prg"));
    EXPECT_EQ(read_file("real/target.prg"), named("link.prg"));

    write_file("first.prg", "old\n");
    fs::create_hard_link("first.prg", "second.prg");
    EXPECT_EQ(run_process({keldrave_binary(), "in.fox", "first.prg"}).status, 0);
    EXPECT_EQ(read_file("first.prg"), named("first.prg"));
    EXPECT_EQ(read_file("second.prg"), "old\n");
    EXPECT_TRUE(temporaries_under(".").empty());
}

// An output that is not a regular file is written as it is, and a FIFO
// given as the input by its name is read like standard input.
TEST_F(OutputRules, FifosAndDevicesAreWrittenAndReadDirectly) {
    const std::string program = text_of(busy_program(2, 20));
    write_file("in.fox", program);
    ASSERT_EQ(run_process({keldrave_binary(), "in.fox", "-"}).status, 0);
    const std::string source = run_process({keldrave_binary(), "in.fox", "-"}).out;

    EXPECT_EQ(run_process({keldrave_binary(), "in.fox", "/dev/null"}).status, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    ASSERT_EQ(mkfifo("out.fifo", 0666), 0);
    std::string got;
    std::thread reader([&] { got = read_file("out.fifo"); });
    const process_result written = run_process({keldrave_binary(), "in.fox", "out.fifo"});
    reader.join();
    EXPECT_EQ(written.status, 0);
    std::string expected = source;
    expected.replace(expected.find("*   -\n"), 5, "*   out.fifo");
    expected.replace(expected.rfind("*   EOF -"), 9, "*   EOF out.fifo");
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(fs::is_fifo("out.fifo"));

    ASSERT_EQ(mkfifo("in.fifo", 0666), 0);
    std::thread writer([&] { write_file("in.fifo", program); });
    const process_result read = run_process({keldrave_binary(), "in.fifo", "-"});
    writer.join();
    EXPECT_EQ(read.status, 0);
    std::string from_fifo = source;
    from_fifo.replace(from_fifo.find("from in.fox"), 11, "from in.fifo");
    EXPECT_EQ(read.out, from_fifo);
}

// Checking a FIFO before it is written opens neither of its ends. A check
// that opened it to read and write would be its writer for a moment: a
// reader that came meanwhile would read the FIFO's end when the check let
// go of it, and the run would find no reader for what it writes.
TEST_F(OutputRules, CheckingAFifoOpensNeitherOfItsEnds) {
    ASSERT_EQ(mkfifo("out.fifo", 0666), 0);
    const platform::checked_file checked = platform::open_to_check("out.fifo");
    ASSERT_TRUE(checked.reason.empty()) << checked.reason;
    ASSERT_TRUE(checked.file.is_open());
    // A writer that does not wait finds no reader.
    const int writer = ::open("out.fifo", O_WRONLY | O_NONBLOCK);
    const int error = errno;
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(writer, -1);
    EXPECT_EQ(error, ENXIO);
}

// No file a run writes is one of the files it reads, and a file it cannot
// read to check is not replaced: the run is refused with the file named.
TEST_F(OutputRules, NoOutputIsWrittenOverAnInputOfItsRun) {
    struct refused_case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // path, bytes: each must be kept
        std::string command;                                     // a shell command; $K is the command
        std::string error;                                       // a line of standard error
    };
    const std::string program = text_of(busy_program(1, 3));
    const std::vector<refused_case> cases{
        {"a map file that is an input of the batch run",
         {{"mo/keldrave-map.txt", "last year's report\n"}},
         "\"$K\" -o mo --map mo/keldrave-map.txt",
         "keldrave: mo/keldrave-map.txt: is an input of this run"},
        {"a source that is another input of the batch run",
         {{"in/X.FOX", program}, {"out/X.PRG", "kept as it is\n"}},
         "\"$K\" -o out in out/X.PRG >&2",
         "failed   in/X.FOX  Can not open output file: is an input of this run"},
        {"standard output opened on the input to read and write",
         {{"self.fox", program}},
         "\"$K\" self.fox - 1<>self.fox",
         "keldrave: -: is an input of this run"},
        {"standard output appending to the input",
         {{"s.fox", program}},
         "\"$K\" s.fox - >>s.fox",
         "keldrave: -: is an input of this run"},
        {"a map file that is a FIFO, in a folder whose name holds an escape",
         {{"app/A.FOX", program}},
         "mkdir -p 'm\x1b[2J' && mkfifo 'm\x1b[2J/keldrave-map.json' && \"$K\" -o 'm\x1b[2J' --map app",
         "keldrave: m?[2J/keldrave-map.json: Not a regular file"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [path, bytes] : c.files) {
            fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
            write_file(path, bytes);
        }
        process_options how;
        how.set_env = {"K=" + keldrave_binary()};
        const process_result r = run_process({"/bin/sh", "-c", c.command}, how);
        EXPECT_EQ(r.status, 12);
        EXPECT_NE(("\n" + r.err).find("\n" + c.error + "\n"), std::string::npos) << r.err;
        for (const auto& [path, bytes] : c.files) EXPECT_EQ(read_file(path), bytes) << path;
        EXPECT_TRUE(temporaries_under(".").empty());
    }
}

// The new file is named in its folder by a short name: an output path
// just short of the system's limit is written, in one run and in a batch.
TEST_F(OutputRules, AnyOutputPathTheSystemAcceptsIsAccepted) {
    std::string folder;
    while (folder.size() < 4074) {
        const std::size_t room = 4074 - folder.size() - (folder.empty() ? 0 : 1);
        if (!folder.empty()) folder += '/';
        folder += std::string(std::min<std::size_t>(room, 250), 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0) << folder.size();
    }
    ASSERT_EQ(folder.size(), 4074u);
    write_file("in.fox", text_of(busy_program(1, 3)));
    write_file("A.FOX", text_of(busy_program(1, 3)));

    const process_result one = run_process({keldrave_binary(), "in.fox", folder + "/a.prg"});
    EXPECT_EQ(one.status, 0) << one.out;
    const process_result batch = run_process({keldrave_binary(), "-o", folder, "A.FOX"});
    EXPECT_EQ(batch.status, 0) << batch.out;
    EXPECT_EQ(lines_of(batch.out).front(), "ok       A.FOX  2 blocks, 96 bytes, 4 names");
    struct stat st {};
    EXPECT_EQ(stat((folder + "/a.prg").c_str(), &st), 0);
    EXPECT_EQ(stat((folder + "/A.PRG").c_str(), &st), 0);
    EXPECT_TRUE(temporaries_under(".").empty());
}

// An existing output that the run may write but not read might be a
// compiled program: it is refused, not replaced.
TEST_F(OutputRules, AnOutputThatCannotBeReadIsNotReplaced) {
    std::vector<std::string> as_user;
    if (geteuid() == 0) {
        // Root reads every file: the run is made as another user.
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "running as root, and no setpriv to run as another";
        as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        ASSERT_EQ(chmod(".", 0777), 0);
    }
    const std::string program = text_of(busy_program(1, 3));
    write_file("in.fox", program);
    write_file("prog.fox", program);
    ASSERT_EQ(chmod("prog.fox", 0222), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown("prog.fox", 65534, 65534), 0);
    }
    std::vector<std::string> argv = as_user;
    argv.insert(argv.end(), {keldrave_binary(), "in.fox", "prog.fox"});
    const process_result r = run_process(argv);
    EXPECT_EQ(r.status, 12);
    EXPECT_NE(r.err.find("keldrave: prog.fox: cannot be read to check that it is no compiled program\n"),
              std::string::npos)
        << r.err;
    ASSERT_EQ(chmod("prog.fox", 0644), 0);
    EXPECT_EQ(read_file("prog.fox"), program);
}

// The output is checked and replaced as the one file it was: a compiled
// program linked in under the output's name while the run writes is
// neither written nor replaced, and the run fails.
TEST_F(OutputRules, ALinkSwappedInDuringTheRunLeadsNowhere) {
    write_file("in.fox", text_of(busy_program(400, 1500)));
    const std::string victim = text_of(busy_program(1, 1));
    write_file("victim.fox", victim);
    write_file("out.prg", "the old source\n");
    const pid_t child = start({"-j", "1", "in.fox", "out.prg"});
    ASSERT_GT(child, 0);
    // Once the new file exists the checks are done; then the name is swapped.
    wait_for_new_file(child);
    fs::remove("out.prg");
    fs::create_symlink("victim.fox", "out.prg");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 12);
    EXPECT_EQ(read_file("victim.fox"), victim);
    EXPECT_TRUE(fs::is_symlink("out.prg"));
    EXPECT_TRUE(temporaries_under(".").empty());
}

// One kind of run to stop: its command line, and the outputs it writes.
struct stopped_run {
    std::string what;
    std::vector<std::string> args;
    std::vector<std::string> outputs;
};

// Every output of a run stopped by each signal, at several points of the
// run, holds its old bytes or its whole new ones, and no new file is left.
TEST_F(OutputRules, AStoppedRunLeavesOldOrWholeFilesAndNoTemporary) {
    write_file("big.fox", text_of(busy_program(300, 1500)));
    fs::create_directory("app");
    std::vector<std::string> batch_outputs;
    for (int i = 0; i < 24; ++i) {
        std::string name = "P";
        name += std::to_string(i);  // appended, not "P" + a temporary, which GCC 12 warns of falsely
        write_file("app/" + name + ".FOX", text_of(busy_program(20, 400)));
        batch_outputs.push_back("out/" + name + ".PRG");
        batch_outputs.push_back("out/" + name + ".log");
    }
    const std::vector<stopped_run> runs{
        {"a classic run", {"-j", "2", "big.fox", "big.prg"}, {"big.prg"}},
        {"a batch run", {"-j", "2", "--transcript", "-o", "out", "app"}, batch_outputs},
        {"a salvage run", {"--salvage", "big.fox", "salvaged.prg"}, {"salvaged.prg"}},
    };
    // The stops a user sends, and others whose default action ends a
    // process as well.
    const std::vector<std::pair<int, const char*>> signals{
        {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},   {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"},
        {SIGXFSZ, "SIGXFSZ"}, {SIGUSR1, "SIGUSR1"},   {SIGALRM, "SIGALRM"}, {SIGPWR, "SIGPWR"},
        {SIGVTALRM, "SIGVTALRM"}, {SIGRTMIN + 1, "SIGRTMIN+1"}};
    // How long after the first new file appears the signal comes.
    const std::vector<std::chrono::milliseconds> delays{std::chrono::milliseconds(0), std::chrono::milliseconds(15),
                                                        std::chrono::milliseconds(60)};
    for (const stopped_run& run : runs) {
        SCOPED_TRACE(run.what);
        fs::remove_all("out");
        for (const std::string& output : run.outputs) fs::remove(output);
        ASSERT_EQ(run_process([&] {
                      std::vector<std::string> argv{keldrave_binary()};
                      argv.insert(argv.end(), run.args.begin(), run.args.end());
                      return argv;
                  }()).status,
                  0);
        std::map<std::string, std::string> whole;
        for (const std::string& output : run.outputs) whole[output] = read_file(output);
        int stopped = 0;  // runs the signal ended before they were done
        for (const auto& [signal_number, signal_name] : signals) {
            for (const std::chrono::milliseconds delay : delays) {
                SCOPED_TRACE(std::string(signal_name) + " " + std::to_string(delay.count()) + " ms in");
                // Old outputs longer than the new ones, as a run over last
                // year's sources meets them.
                std::map<std::string, std::string> old;
                for (const std::string& output : run.outputs) {
                    old[output] = std::string(whole[output].size() + 4096, 'X');
                    write_file(output, old[output]);
                }
                const pid_t child = start(run.args);
                ASSERT_GT(child, 0);
                wait_for_new_file(child);
                std::this_thread::sleep_for(delay);
                kill(child, signal_number);
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
                if (WIFSIGNALED(status)) ++stopped;
                for (const std::string& output : run.outputs) {
                    const std::string left = read_file(output);
                    EXPECT_TRUE(left == old[output] || left == whole[output])
                        << output << " holds " << left.size() << " bytes, neither the old file nor the new one";
                }
                EXPECT_EQ(temporaries_under("."), std::vector<std::string>{});
            }
        }
        EXPECT_GT(stopped, 0) << "every run was done before its signal came: the program is too small to stop";
    }
}

// A run killed outright leaves the old output whole; the new file it
// leaves beside it is not taken for an output by the next run.
TEST_F(OutputRules, AKilledRunLeavesTheOldOutputWhole) {
    write_file("big.fox", text_of(busy_program(300, 1500)));
    const std::string old(4096, 'X');
    write_file("big.prg", old);
    const pid_t child = start({"-j", "1", "big.fox", "big.prg"});
    wait_for_new_file(child);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(read_file("big.prg"), old);
        // The new file had no name yet, where the file system can make one
        // without; else it is left, and the next runs must pass it over.
        if (unnamed_files_work()) {
            EXPECT_EQ(temporaries_under("."), std::vector<std::string>{});
        }
    } else {
        // On a loaded machine the run may end before the kill: then the
        // whole new source is in place.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(read_file("big.prg").ends_with("\n*   EOF big.prg"));
    }

    // The next runs into the folder see the program and nothing else.
    const process_result batch = run_process({keldrave_binary(), "-j", "1", "-o", "out", "."});
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(lines_of(batch.out).size(), 2u) << batch.out;
    EXPECT_EQ(run_process({keldrave_binary(), "big.fox", "big.prg"}).status, 0);
    EXPECT_TRUE(read_file("big.prg").ends_with("\n*   EOF big.prg"));
}

// A console that nobody reads does not stop the work on the files, and the
// status is what the files give; the threads that a process limit refuses
// do not change a byte, of the sources or of the map.
TEST_F(OutputRules, TheFilesAreTheSameWhateverTheConsoleAndTheThreads) {
    write_file("big.fox", text_of(busy_program(60, 200)));
    fs::create_directory("app");
    for (int i = 0; i < 12; ++i) {
        write_file("app/P" + std::to_string(i) + ".FOX", text_of(busy_program(static_cast<std::uint16_t>(i), 50)));
    }
    const std::vector<std::string> classic{keldrave_binary(), "-j", "1", "big.fox", "big.prg"};
    const std::vector<std::string> batch{keldrave_binary(), "-j", "1", "--transcript", "--map", "-o", "out", "app"};
    ASSERT_EQ(run_process(classic).status, 0);
    ASSERT_EQ(run_process(batch).status, 0);
    const std::string source = read_file("big.prg");
    const std::map<std::string, std::string> tree = files_under("out");

    struct console_case {
        const char* what;
        process_options how;
        bool default_jobs;
    };
    process_options closed;
    closed.closed_output = true;
    process_options no_threads;
    no_threads.no_threads = true;
    // The leak checker needs a thread of its own at the end of a run.
    no_threads.set_env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    const std::vector<console_case> cases{
        {"a closed standard output", closed, false},
        {"no thread can be started, at the default", no_threads, true},
    };
    // A run without threads may run as another user, who may reach neither
    // the build's folder nor this one: it gets a copy of the command here.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const std::string copy = (dir_ / "keldrave").string();
    fs::copy_file(keldrave_binary(), copy);
    for (const console_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("big.prg");
        fs::remove_all("out");
        std::vector<std::string> one = classic;
        std::vector<std::string> many = batch;
        if (c.default_jobs) {
            one.erase(one.begin() + 1, one.begin() + 3);
            many.erase(many.begin() + 1, many.begin() + 3);
            one[0] = copy;
            many[0] = copy;
        }
        EXPECT_EQ(run_process(one, c.how).status, 0);
        EXPECT_EQ(read_file("big.prg"), source);
        EXPECT_EQ(run_process(many, c.how).status, 0);
        EXPECT_EQ(files_under("out"), tree);
    }
    // With the source itself on the closed standard output, writing it fails.
    EXPECT_EQ(run_process({keldrave_binary(), "big.fox", "-"}, closed).status, 12);
}

}  // namespace
}  // namespace keldrave::test
