#include "cli/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "run/date_text.h"
#include "run/shown_path.h"
#include "cli/file_io.h"
#include "run/work_pool.h"
#include "keldrave/keldrave.h"

namespace keldrave {

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// One compiled file to decode, with the names its classic run would be given.
struct batch_file {
    std::string input_path;   // the PATH it was found under, its folder below that, its name
    std::string output_path;  // the output folder, the same folder below it, NAME.prg
    std::string stem_path;    // the output path without its extension: the transcript's is beside it
    std::string walk_failure; // set when the walk could not read a folder: nothing to decode
};

// How a file's run ended, as its console line tells it.
enum class outcome : std::uint8_t { complete, warning, failed };

struct file_report {
    bool done = false;
    keldrave::outcome outcome = outcome::failed;
    std::string line;  // the console line, line break included
};

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

bool ends_with_fox(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] == 'f' || tail[1] == 'F') && (tail[2] == 'o' || tail[2] == 'O') &&
           (tail[3] == 'x' || tail[3] == 'X');
}

// The output's name for an input's: the extension replaced by .PRG when it
// is written in capitals (no small letter, at least one capital), else by
// .prg; a name without an extension gains .prg.
std::string output_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string(name) + ".prg";
    const std::string_view extension = name.substr(dot + 1);
    const bool capitals = std::none_of(extension.begin(), extension.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                          std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return std::string(name.substr(0, dot)) + (capitals ? ".PRG" : ".prg");
}

batch_file make_file(std::string input_path, std::string_view output_folder, std::string_view name) {
    batch_file file;
    file.input_path = std::move(input_path);
    file.output_path = join(output_folder, output_name(name));
    file.stem_path = file.output_path.substr(0, file.output_path.size() - 4);
    return file;
}

// Adds the compiled files of a folder and of the folders below it, in the
// order of their names. A link to a folder is not followed, so a link back
// up the tree makes no loop; a link to a file is taken, a dangling one too
// (its decode then fails as its classic run would). Pipes, sockets and
// devices are left alone: opening a pipe would wait for a writer forever.
void walk_folder(const std::string& input_folder, const std::string& output_folder, std::vector<batch_file>& files) {
    std::error_code error;
    fs::directory_iterator it(input_folder, error);
    if (error) {
        batch_file unreadable;
        unreadable.input_path = input_folder;
        unreadable.walk_failure = "Can not read folder";
        files.push_back(std::move(unreadable));
        return;
    }
    std::vector<fs::directory_entry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().native() < b.path().filename().native();
              });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().native();
        const fs::file_type own_type = entry.symlink_status(error).type();
        if (own_type == fs::file_type::directory) {
            walk_folder(join(input_folder, name), join(output_folder, name), files);
            continue;
        }
        if (!ends_with_fox(name)) continue;
        fs::file_type type = own_type;
        if (own_type == fs::file_type::symlink) type = entry.status(error).type();
        if (type == fs::file_type::regular || type == fs::file_type::not_found) {
            files.push_back(make_file(join(input_folder, name), output_folder, name));
        }
    }
}

// Every file the operands name, in their order: a folder's compiled files,
// or the operand itself when it is no folder (a missing one included: its
// classic run reports it).
std::vector<batch_file> find_files(const command_line& line) {
    std::vector<batch_file> files;
    for (const std::string& operand : line.operands) {
        struct stat st {};
        if (::stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            walk_folder(operand, line.output_dir, files);
            continue;
        }
        std::string_view name = operand;
        while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
        if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
        files.push_back(make_file(operand, line.output_dir, name));
    }
    return files;
}

// Creates a folder and those that lead to it. One that exists is only
// looked up: mkdir() on it would lock its parent, which every worker
// writing into the same folder would then wait for.
void make_folders(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return;
    if (const std::size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0) {
        make_folders(folder.substr(0, slash));
    }
    ::mkdir(folder.c_str(), 0777);
}

// A file output whose folders are made only when the library opens it: a
// file that is refused before then leaves no trace in the output folder.
class folder_output final : public output {
public:
    folder_output(const std::string& path, const file_input* in) : path_(path), file_(path, in) {}

    open_refusal open() override {
        if (const std::size_t slash = path_.rfind('/'); slash != std::string::npos && slash > 0) {
            make_folders(path_.substr(0, slash));
        }
        return file_.open();
    }
    bool write(std::string_view bytes) override { return file_.write(bytes); }
    bool finish() override { return file_.finish(); }

private:
    const std::string& path_;
    file_output file_;
};

// Writes a transcript beside the output, under the same checks as an output.
bool write_transcript(const std::string& path, const file_input& in, std::string_view text) {
    folder_output log(path, &in);
    if (log.open() != open_refusal::none) return false;
    const bool written = log.write(text);
    return log.finish() && written;
}

template <typename Number>
void append_count(std::string& text, Number count, std::string_view one, std::string_view many) {
    text += std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
}

std::string report_line(keldrave::outcome how, std::string_view input_path, std::string_view detail) {
    constexpr std::string_view WORDS[] = {"ok       ", "warning  ", "failed   "};
    std::string line(WORDS[static_cast<std::size_t>(how)]);
    line += shown_path(input_path);  // a line break in a name would forge a line of the report
    line += "  ";
    line += detail;
    line += '\n';
    return line;
}

struct batch_settings {
    std::optional<std::time_t> date;
    bool transcript = false;
};

// Decodes one file as its classic run would, and tells how it went.
file_report decode_file(const batch_file& file, const batch_settings& settings) {
    file_report report;
    report.done = true;
    if (!file.walk_failure.empty()) {
        report.line = report_line(outcome::failed, file.input_path, file.walk_failure);
        return report;
    }
    file_input in(file.input_path);
    folder_output source(file.output_path, &in);
    std::string transcript;
    string_output console(transcript);
    options how;
    how.input_name = file.input_path;
    how.output_name = file.output_path;
    how.date = settings.date;
    how.jobs = 1;  // the files go side by side, not the blocks of one
    const result r = decompile(in, how, source, console);

    std::string detail;
    if (r.status != status_complete) {
        report.outcome = outcome::failed;
        detail = r.message;
    } else if (r.warning != warning::none) {
        report.outcome = outcome::warning;
        detail = r.message;
    } else {
        report.outcome = outcome::complete;
        std::uint64_t bytes = 0;
        std::uint64_t names = 0;
        for (const block_info& block : r.blocks) {
            bytes += block.code_bytes;
            names += block.names;
        }
        append_count(detail, r.blocks.size(), "block", "blocks");
        detail += ", ";
        append_count(detail, bytes, "byte", "bytes");
        detail += ", ";
        append_count(detail, names, "name", "names");
    }
    if (settings.transcript && !write_transcript(file.stem_path + ".log", in, transcript)) {
        report.outcome = outcome::failed;
        detail = "Can not write transcript file";
    }
    report.line = report_line(report.outcome, file.input_path, detail);
    return report;
}

// Files that would write the same output (or the same transcript) are run
// one after another in their order, as separate runs would leave the last
// one's output; every other file is a group of its own.
std::vector<std::vector<std::size_t>> group_by_output(const std::vector<batch_file>& files) {
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<std::string_view, std::size_t> group_of;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].walk_failure.empty()) {
            groups.push_back({i});
            continue;
        }
        const auto [found, added] = group_of.try_emplace(files[i].stem_path, groups.size());
        if (added) groups.emplace_back();
        groups[found->second].push_back(i);
    }
    return groups;
}

// The console: the files' lines in their order as they become ready, and on
// a terminal a progress line kept below them.
class batch_console {
public:
    batch_console(std::size_t total, clock_type::time_point start)
        : total_(total), start_(start), terminal_(::isatty(STDOUT_FILENO) == 1) {}

    void show(std::string lines, std::size_t done) {
        if (terminal_) {
            lines.insert(0, "\r\x1b[K");
            lines += progress(done);
        }
        if (!lines.empty()) {
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            std::fflush(stdout);
        }
    }

    void summary(std::size_t complete, std::size_t warnings, std::size_t failed) {
        const double seconds = elapsed();
        std::string text = terminal_ ? "\r\x1b[K" : "";
        std::array<char, 160> line{};
        std::snprintf(line.data(), line.size(), "%zu files: %zu complete, %zu with warnings, %zu failed, in %.2f s\n",
                      total_, complete, warnings, failed, seconds);
        text += line.data();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

private:
    double elapsed() const { return std::chrono::duration<double>(clock_type::now() - start_).count(); }

    std::string progress(std::size_t done) const {
        std::array<char, 96> text{};
        std::snprintf(text.data(), text.size(), "%zu of %zu files, %.1f s", done, total_, elapsed());
        return text.data();
    }

    std::size_t total_;
    clock_type::time_point start_;
    bool terminal_;
};

}  // namespace

int run_batch(const command_line& line) {
    const clock_type::time_point start = clock_type::now();
    const std::vector<batch_file> files = find_files(line);
    const std::vector<std::vector<std::size_t>> groups = group_by_output(files);
    const batch_settings settings{source_date_epoch(), line.transcript};

    std::vector<file_report> reports(files.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t done = 0;
    std::size_t awaited = 0;  // the file whose line the console waits for
    std::atomic<std::size_t> next_group = 0;

    const unsigned jobs = line.jobs > 0 ? line.jobs : available_processors();
    const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(groups.size(), 1, jobs));
    batch_console console(files.size(), start);
    std::size_t complete = 0, warnings = 0, failed = 0;
    {
        work_pool pool(workers);
        // Each worker takes the next group in order until none is left, so
        // the lines near the top are ready first.
        for (unsigned w = 0; w < workers; ++w) {
            pool.submit([&] {
                for (std::size_t g = next_group++; g < groups.size(); g = next_group++) {
                    for (const std::size_t i : groups[g]) {
                        file_report report;
                        try {
                            report = decode_file(files[i], settings);
                        } catch (const std::bad_alloc&) {
                            report = {true, outcome::failed, report_line(outcome::failed, files[i].input_path, "Out of memory")};
                        }
                        const std::lock_guard lock(mutex);
                        reports[i] = std::move(report);
                        ++done;
                        if (i == awaited) ready.notify_one();
                    }
                }
            });
        }

        std::size_t printed = 0;
        std::unique_lock lock(mutex);
        while (printed < files.size()) {
            awaited = printed;
            ready.wait_for(lock, std::chrono::milliseconds(100), [&] { return reports[printed].done; });
            std::string lines;
            for (; printed < files.size() && reports[printed].done; ++printed) {
                file_report& report = reports[printed];
                lines += report.line;
                report.line = std::string();
                switch (report.outcome) {
                    case outcome::complete: ++complete; break;
                    case outcome::warning: ++complete, ++warnings; break;
                    case outcome::failed: ++failed; break;
                }
            }
            const std::size_t done_now = done;
            lock.unlock();
            console.show(std::move(lines), done_now);
            lock.lock();
        }
    }
    console.summary(complete, warnings, failed);
    return failed == 0 ? status_complete : status_failed;
}

}  // namespace keldrave
