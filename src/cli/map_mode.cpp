#include "cli/map_mode.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "cli/file_io.h"
#include "cli/platform/process.h"
#include "map/map_building.h"
#include "map/map_json_parts.h"

namespace keldrave {

namespace {

// Writes one map file under the same checks as a source: a compiled
// program of that name is never overwritten. `write` writes the text.
template <typename Write>
bool write_map_file(const std::string& folder, std::string_view name, Write write) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    file_output out(path, nullptr);
    bool written = out.open() == open_refusal::none && write(out);
    written = out.finish() && written;
    if (!written) std::fprintf(stderr, "Can not write map file %s\n", path.c_str());
    return written;
}

// The most threads the map is built and its JSON's lists are made on.
constexpr std::size_t MAP_THREADS = 8;

std::size_t map_threads() { return std::min<std::size_t>(platform::available_processors(), MAP_THREADS); }

// Starts `task` on a thread of its own; when the system refuses a thread,
// runs it here and now and gives back a thread that is not joinable. A
// refused thread never ends the run.
std::thread start_or_run(const std::function<void()>& task) {
    try {
        return std::thread(task);
    } catch (const std::system_error&) {
        task();
        return {};
    }
}

void join_if_started(std::thread& thread) {
    if (thread.joinable()) thread.join();
}

// Runs the tasks on threads of their own, the first on the calling thread.
void run_on_threads(std::vector<std::function<void()>>& tasks) {
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < tasks.size(); ++i) threads.push_back(start_or_run(tasks[i]));
    if (!tasks.empty()) tasks[0]();
    for (std::thread& thread : threads) join_if_started(thread);
}

// The JSON's lists are cut in this many ranges for each thread, so that
// only the ranges in the making and those waiting for their turn are held.
constexpr std::size_t RANGES_PER_THREAD = 4;

// keldrave-map.json as write_map_json writes it, its program objects and
// missing programs (most of the document) made in ranges side by side,
// at most one a thread at a time, and written in order as each is done.
bool write_json_side_by_side(const application_map& map, output& out) {
    const std::size_t threads = map_threads();
    const std::vector<json_part> parts =
        map_json_parts(map, threads * RANGES_PER_THREAD, threads * RANGES_PER_THREAD);
    struct part_text {
        std::string text;
        bool written = false;
        std::thread maker;  // the thread that makes a range, while it does
    };
    std::vector<part_text> texts(parts.size());
    const auto make = [&](std::size_t i) {
        string_output to(texts[i].text);
        texts[i].written = write_map_json_part(map, parts[i], to);
    };
    const auto is_range = [&](std::size_t i) {
        return parts[i].kind == json_part_kind::programs || parts[i].kind == json_part_kind::missing;
    };
    std::size_t next = 0;  // the first range not yet started
    const auto start_next = [&] {
        while (next < parts.size() && !is_range(next)) ++next;
        if (next == parts.size()) return;
        const std::size_t i = next++;
        texts[i].maker = start_or_run([&make, i] { make(i); });
    };
    for (std::size_t t = 0; t < threads; ++t) start_next();
    bool written = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (is_range(i)) {
            join_if_started(texts[i].maker);
            start_next();
        } else {
            make(i);
        }
        written = written && texts[i].written && (texts[i].text.empty() || out.write(texts[i].text));
        std::string().swap(texts[i].text);  // what is written is not held
    }
    return written;
}

}  // namespace

bool map_collector::finish(const command_line& line) {
    std::vector<mapped_program> programs;
    programs.reserve(programs_.size());
    for (mapped_program& program : programs_) {
        if (!program.file.empty()) programs.push_back(std::move(program));
    }
    const application_map map = map_application(std::move(programs), side_by_side{map_threads(), run_on_threads});
    if (line.output_dir.empty()) {
        stream_output console(stdout);
        const bool written = write_map_report(map, console);
        return console.finish() && written;
    }
    // OUTDIR was made and checked by the batch run before any file.
    // The three files are made side by side: the JSON takes longest.
    bool json_written = false;
    bool dot_written = false;
    std::thread json = start_or_run([&] {
        json_written = write_map_file(line.output_dir, "keldrave-map.json",
                                      [&](output& out) { return write_json_side_by_side(map, out); });
    });
    std::thread dot = start_or_run([&] {
        dot_written = write_map_file(line.output_dir, "keldrave-map.dot",
                                     [&](output& out) { return write_map_dot(map, out); });
    });
    const bool written = write_map_file(line.output_dir, "keldrave-map.txt",
                                        [&](output& out) { return write_map_report(map, out); });
    join_if_started(json);
    join_if_started(dot);
    return written && json_written && dot_written;
}

}  // namespace keldrave
