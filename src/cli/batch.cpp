#include "cli/batch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/file_io.h"
#include "cli/hints.h"
#include "cli/map_mode.h"
#include "cli/platform/console.h"
#include "cli/platform/files.h"
#include "cli/platform/process.h"
#include "keldrave/keldrave.h"
#include "run/date_text.h"
#include "run/shown_path.h"
#include "run/work_pool.h"

namespace keldrave {

namespace {

namespace os = platform;
using clock_type = std::chrono::steady_clock;

// One compiled file to decode, with the names its classic run would be given.
struct batch_file {
    std::string input_path{};     // the PATH it was found under, its folder below that, its name
    std::string place{};          // its folder below PATH and its name: where it goes below OUTDIR
    std::size_t operand = 0;      // the PATH it was found under
    std::string output_path{};    // the output folder, the same folder below it, NAME.prg
    std::string stem_path{};      // the output path without its extension: the transcript's is beside it
    std::string walk_failure{};   // set when the walk could not read a folder: nothing to decode
    std::string collides_with{};  // the input that keeps this file's first output name, if another does
};

using outcome = batch_outcome;

struct file_report {
    bool done = false;
    batch_outcome outcome = batch_outcome::failed;
    std::string line;  // the console line, line break included
};

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && os::path_separators().find(path.back()) == std::string_view::npos) path += '/';
    path += name;
    return path;
}

bool ends_with_fox(std::string_view name) {
    if (name.size() < 4) return false;
    const std::string_view tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] == 'f' || tail[1] == 'F') && (tail[2] == 'o' || tail[2] == 'O') &&
           (tail[3] == 'x' || tail[3] == 'X');
}

// Adds the compiled files of a folder and of the folders below it, in the
// order of their names. A link to a folder is not followed, so a link back
// up the tree makes no loop; a link to a file is taken, a dangling one too
// (its decode then fails as its classic run would). Pipes, sockets and
// devices are left alone: opening a pipe would wait for a writer forever.
// With `seen`, every file and link to one is noted there too, each folder's
// once.
void walk_folder(const std::string& input_folder, const std::string& place, std::size_t operand,
                 std::vector<batch_file>& files, walked_files* seen) {
    const bool noted = seen != nullptr && seen->folders.insert(input_folder).second;
    os::folder_listing listing = os::read_folder(input_folder);
    if (!listing.reason.empty() && listing.entries.empty()) {
        batch_file unreadable;
        unreadable.input_path = input_folder;
        unreadable.place = place;
        unreadable.operand = operand;
        unreadable.walk_failure = "Can not read folder: " + listing.reason;
        files.push_back(std::move(unreadable));
        return;
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const os::folder_entry& a, const os::folder_entry& b) { return a.name < b.name; });
    for (const os::folder_entry& entry : listing.entries) {
        if (entry.kind == os::file_kind::directory) {
            walk_folder(join(input_folder, entry.name), join(place, entry.name), operand, files, seen);
            continue;
        }
        if (noted && (entry.kind == os::file_kind::regular || entry.kind == os::file_kind::link)) {
            seen->paths.push_back(join(input_folder, entry.name));
        }
        if (!ends_with_fox(entry.name)) continue;
        os::file_kind kind = entry.kind;
        if (kind == os::file_kind::link) kind = os::look_through(join(input_folder, entry.name)).facts.kind;
        if (kind == os::file_kind::regular || kind == os::file_kind::missing) {
            files.push_back(
                {.input_path = join(input_folder, entry.name), .place = join(place, entry.name), .operand = operand});
        }
    }
}

// Every file the operands name, in their order: a folder's compiled files,
// or the operand itself when it is no folder (a missing one included: its
// classic run reports it). A folder without one is reported here. With
// `seen`, every file under the folders is noted there.
std::vector<batch_file> find_files(const command_line& line, bool& empty_folder, walked_files* seen) {
    std::vector<batch_file> files;
    for (std::size_t number = 0; number < line.operands.size(); ++number) {
        const std::string& operand = line.operands[number];
        if (os::look_through(operand).facts.kind == os::file_kind::directory) {
            const std::size_t before = files.size();
            walk_folder(operand, {}, number, files, seen);
            if (files.size() == before) {
                const std::string text = "keldrave: no compiled program found under " + shown_path(operand) + "\n";
                std::fwrite(text.data(), 1, text.size(), stderr);
                empty_folder = true;
            }
            continue;
        }
        std::string_view name = operand;
        const std::string_view separators = os::path_separators();
        while (name.size() > 1 && separators.find(name.back()) != std::string_view::npos) name.remove_suffix(1);
        if (const std::size_t slash = name.find_last_of(separators); slash != std::string_view::npos) {
            name.remove_prefix(slash + 1);
        }
        files.push_back({.input_path = operand, .place = std::string(name), .operand = number});
    }
    return files;
}

// The same input named twice, by any path or link, is decoded once, where
// it comes first. Every input that exists is kept in `inputs`.
std::vector<batch_file> once_each(std::vector<batch_file> files, run_inputs& inputs) {
    std::vector<batch_file> kept;
    kept.reserve(files.size());
    for (batch_file& file : files) {
        if (file.walk_failure.empty()) {
            const os::looked_up found = os::look_through(file.input_path);
            if (found.reason.empty() && found.facts.kind != os::file_kind::missing &&
                !inputs.add(found.facts.identity)) {
                continue;
            }
        }
        kept.push_back(std::move(file));
    }
    return kept;
}

// The files in the plan's order, each with its output's name: no two write
// one output, a later one becoming NAME~2.prg, ... with its transcript
// beside it.
std::vector<batch_file> in_plan_order(std::vector<batch_file> files, const std::string& output_folder) {
    std::vector<batch_input> inputs;
    inputs.reserve(files.size());
    for (batch_file& file : files) {
        inputs.push_back({std::move(file.input_path), std::move(file.place), file.operand, !file.walk_failure.empty()});
    }
    const batch_plan plan = plan_batch(inputs);
    std::vector<batch_file> planned;
    planned.reserve(files.size());
    for (const planned_output& out : plan.files) {
        batch_file& file = planned.emplace_back(std::move(files[out.input]));
        file.input_path = std::move(inputs[out.input].path);
        if (!file.walk_failure.empty()) continue;
        file.output_path = join(output_folder, out.output);
        file.stem_path = file.output_path.substr(0, file.output_path.size() - 4);
        file.collides_with = out.same_name_as;
    }
    return planned;
}

// Creates a folder and those that lead to it; the reason when it could not.
// One that exists is only looked up: creating it again would lock its
// parent, which every worker writing into the same folder would then wait for.
std::string make_folders(const std::string& folder) {
    if (folder.empty() || os::look_through(folder).facts.kind == os::file_kind::directory) return {};
    if (const std::size_t slash = folder.find_last_of(os::path_separators()); slash != std::string::npos && slash > 0) {
        if (std::string why = make_folders(folder.substr(0, slash)); !why.empty()) return why;
    }
    return os::make_folder(folder);
}

// A file output whose folders are made only when the library opens it: a
// file that is refused before then leaves no trace in the output folder.
class folder_output final : public output {
public:
    folder_output(const std::string& path, const file_input* in, output_rules rules)
        : path_(path), file_(path, in, rules) {}

    open_refusal open() override {
        if (const std::size_t slash = path_.find_last_of(os::path_separators());
            slash != std::string::npos && slash > 0) {
            if (std::string why = make_folders(path_.substr(0, slash)); !why.empty()) {
                reason_ = std::move(why);
                return open_refusal::cannot_open;
            }
        }
        return file_.open();
    }
    bool write(std::string_view bytes) override { return file_.write(bytes); }
    bool finish() override { return file_.finish(); }

    const std::string& reason() const { return reason_.empty() ? file_.reason() : reason_; }
    bool skipped() const { return file_.skipped(); }

private:
    const std::string& path_;
    file_output file_;
    std::string reason_;
};

// Writes a transcript beside the output, under the same checks as an
// output; the reason when it could not, empty when it was written (or,
// with no_clobber, an existing one was kept).
std::string write_transcript(const std::string& path, const file_input& in, std::string_view text, output_rules rules) {
    folder_output log(path, &in, rules);
    switch (log.open()) {
        case open_refusal::none: break;
        case open_refusal::same_file: return "Input and output are the same file";
        case open_refusal::compiled_program: return "Output file is a compiled program";
        case open_refusal::cannot_open: return log.skipped() ? std::string() : log.reason();
    }
    const bool written = log.write(text);
    if (log.finish() && written) return {};
    return log.skipped() ? std::string() : log.reason();
}

// A file's line, its path shown so that a line break in a name forges no
// line of the report.
std::string report_line(batch_outcome how, std::string_view input_path, std::string_view detail) {
    return batch_line(how, shown_path(input_path), detail);
}

struct batch_settings {
    std::optional<std::time_t> date;
    bool transcript = false;
    bool salvage = false;
    bool sources = true;  // the sources are written; the map without -o writes none
    output_rules rules;
    std::optional<code_page> page;  // the programs' code page
    bool crlf = false;              // CR LF line ends in the sources
};

void append_reason(std::string& detail, std::string_view reason) {
    if (reason.empty()) return;
    detail += ": ";
    detail += reason;
}

// Decodes (or salvages) one file as its classic run would, and tells how it
// went. With the map, the run gathers the file's facts into `mapped`.
file_report decode_file(const batch_file& file, const batch_settings& settings, mapped_program* mapped) {
    file_report report;
    report.done = true;
    if (!file.walk_failure.empty()) {
        report.line = report_line(outcome::failed, file.input_path, file.walk_failure);
        return report;
    }
    if (settings.rules.no_clobber && os::look_at(file.output_path).facts.kind != os::file_kind::missing) {
        report.outcome = outcome::skipped;
        report.line = report_line(outcome::skipped, file.input_path, "Output exists: " + shown_path(file.output_path));
        return report;
    }
    file_input in(file.input_path);
    folder_output to_folder(file.output_path, &in, settings.rules);
    discarded_source discarded;
    output& source = settings.sources ? static_cast<output&>(to_folder) : discarded;
    std::string transcript;
    string_output console(transcript);
    options how;
    how.input_name = file.input_path;
    how.output_name = file.output_path;
    how.date = settings.date;
    how.jobs = 1;  // the files go side by side, not the blocks of one
    how.page = settings.page;
    how.crlf = settings.crlf;
    std::optional<fact_gatherer> gatherer;
    if (mapped != nullptr) how.observer = gatherer.emplace(mapped->facts).observer();

    std::string detail;
    bool salvageable = false;  // the decode failed where the salvage recovers the rest
    if (settings.salvage) {
        const salvage_result r = salvage(in, how, source, console);
        report.outcome = r.status == status_complete ? outcome::complete : outcome::failed;
        detail = r.message;
    } else {
        const result r = decompile(in, how, source, console);
        if (mapped != nullptr) {
            mapped->file = file.input_path;
            mapped->source = file.output_path;
            mapped->status = program_status_of(r);
            mapped->message = r.message;
        }
        if (r.status != status_complete) {
            report.outcome = outcome::failed;
            detail = r.message;
            salvageable = salvage_recovers(r.failure);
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
            detail = counts_detail(r.blocks.size(), bytes, names);
        }
    }
    if (to_folder.skipped()) {
        // The output appeared while the file was decoded, and is kept.
        report.line = report_line(outcome::skipped, file.input_path, "Output exists: " + shown_path(file.output_path));
        report.outcome = outcome::skipped;
        return report;
    }
    if (report.outcome == outcome::failed)
        append_reason(detail, !in.reason().empty() ? in.reason() : to_folder.reason());
    if (!file.collides_with.empty()) {
        if (report.outcome == outcome::complete) {
            report.outcome = outcome::warning;
            detail.clear();
        } else {
            detail += "; ";
        }
        detail += same_name_detail(shown_path(file.collides_with), shown_path(file.output_path));
    }
    if (settings.transcript) {
        const std::string why = write_transcript(file.stem_path + ".log", in, transcript, settings.rules);
        if (!why.empty()) {
            // The source's own failure comes first.
            detail = report.outcome == outcome::failed ? detail + "; " : std::string();
            detail += "Can not write transcript file: " + why;
            report.outcome = outcome::failed;
        }
    }
    if (salvageable) {
        // The salvage writes where this run wrote: a file named on the
        // command line lands in OUTDIR, so the output's own folder is it; a
        // renamed output is named in full.
        const std::size_t slash = file.output_path.find_last_of(os::path_separators());
        detail += "; ";
        detail += file.collides_with.empty() && slash != std::string::npos
                      ? batch_salvage_hint(file.output_path.substr(0, slash), file.input_path)
                      : salvage_hint(file.input_path, file.output_path);
    }
    report.line = report_line(report.outcome, file.input_path, detail);
    return report;
}

// Whether OUTDIR can take the outputs: it is made if missing, and a new
// file is created in it and removed again. The reason when it cannot.
std::string check_output_folder(const std::string& folder) {
    if (std::string why = make_folders(folder); !why.empty()) return why;
    return try_creating_in(folder);
}

// The console: the files' lines in their order as they become ready, and on
// a terminal a progress line kept below them.
class batch_console {
public:
    batch_console(std::size_t total, clock_type::time_point start)
        : total_(total), start_(start), terminal_(os::is_terminal(stdout)) {}

    void show(std::string lines, std::size_t done) {
        if (terminal_) {
            lines.insert(0, "\r\x1b[K");
            lines += progress(done);
        }
        // A console that was closed loses its lines; the files are written all the same.
        if (!lines.empty()) {
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            std::fflush(stdout);
        }
    }

    void summary(std::size_t complete, std::size_t warnings, std::size_t failed, std::size_t skipped) {
        std::string text = terminal_ ? "\r\x1b[K" : "";
        text += batch_summary(total_, complete, warnings, failed, skipped, elapsed());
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
    bool empty_folder = false;
    run_inputs inputs;
    walked_files walked;
    std::vector<batch_file> files =
        in_plan_order(once_each(find_files(line, empty_folder, line.map ? &walked : nullptr), inputs), line.output_dir);
    if (files.empty() && empty_folder) return status_failed;
    // An output folder that cannot take the outputs is told once, before
    // anything is decoded.
    const bool sources = line.mode != mode::map;
    if (const std::string why = sources ? check_output_folder(line.output_dir) : std::string(); !why.empty()) {
        report_file_error(line.output_dir, why);
        return status_failed;
    }
    batch_settings settings;
    settings.date = source_date_epoch();
    settings.transcript = line.transcript;
    settings.salvage = line.salvage;
    settings.rules = {.regular_only = true, .no_clobber = line.no_clobber, .inputs = &inputs};
    settings.sources = sources;
    settings.page = line.page;
    settings.crlf = line.crlf;
    std::optional<map_collector> map;
    if (line.map) map.emplace(files.size());

    std::vector<file_report> reports(files.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t done = 0;
    std::size_t awaited = 0;  // the file whose line the console waits for
    std::atomic<std::size_t> next_file = 0;

    const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(files.size(), 1, batch_worker_count(line.jobs)));
    batch_console console(files.size(), start);
    std::size_t complete = 0, warnings = 0, failed = 0, skipped = 0;
    {
        // A pool that could start fewer threads than asked runs the same
        // tasks on those it has, or on this thread. The map's end runs on
        // the same pool, which holds the threads it wants.
        const unsigned map_helpers = map ? static_cast<unsigned>(map_collector::threads() - 1) : 0;
        work_pool pool(std::max(workers, map_helpers));
        // Each worker takes the next file in order until none is left, so
        // the lines near the top are ready first.
        for (unsigned w = 0; w < workers; ++w) {
            pool.submit([&] {
                for (std::size_t i = next_file++; i < files.size(); i = next_file++) {
                    file_report report;
                    try {
                        report = decode_file(files[i], settings, map ? &map->slot(i) : nullptr);
                    } catch (const std::bad_alloc&) {
                        report = {true, outcome::failed,
                                  report_line(outcome::failed, files[i].input_path, "Out of memory")};
                    }
                    const std::lock_guard lock(mutex);
                    reports[i] = std::move(report);
                    ++done;
                    if (i == awaited) ready.notify_one();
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
                if (!line.quiet || report.outcome == outcome::warning || report.outcome == outcome::failed) {
                    lines += report.line;
                }
                report.line = std::string();
                switch (report.outcome) {
                    case outcome::complete: ++complete; break;
                    case outcome::warning: ++complete, ++warnings; break;
                    case outcome::failed: ++failed; break;
                    case outcome::skipped: ++skipped; break;
                }
            }
            const std::size_t done_now = done;
            lock.unlock();
            if (sources) console.show(std::move(lines), done_now);
            lock.lock();
        }
        lock.unlock();
        if (sources) console.summary(complete, warnings, failed, skipped);
        if (map && !map->finish(line, pool, {.regular_only = true, .inputs = &inputs}, std::move(walked))) {
            return status_failed;
        }
    }
    return failed == 0 && !empty_folder ? status_complete : status_failed;
}

}  // namespace keldrave
