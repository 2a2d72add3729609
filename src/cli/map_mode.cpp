#include "cli/map_mode.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/file_io.h"
#include "cli/platform/process.h"
#include "map/map_building.h"
#include "map/map_parts.h"
#include "run/work_pool.h"

namespace keldrave {

namespace {

// The most threads the map is built and its files are made on.
constexpr std::size_t MAP_THREADS = 8;

std::size_t map_threads() { return std::min<std::size_t>(platform::available_processors(), MAP_THREADS); }

// Runs the tasks on the pool's threads and on this one, and returns when
// all are done. A pool that got no thread leaves them all to this one.
void run_tasks(work_pool& pool, std::vector<std::function<void()>>& tasks) {
    for (std::size_t i = 1; i < tasks.size(); ++i) pool.submit(tasks[i]);
    if (!tasks.empty()) tasks[0]();
    pool.wait();
}

// A file's long lists are cut in this many ranges for each thread.
constexpr std::size_t RANGES_PER_THREAD = 16;

// A map file on its way: its rows of parts, and how far its writing has
// come. A file that could not be opened gets no part.
struct file_in_making {
    explicit file_in_making(output& to) : out(&to) {}

    // Appends the parts of `row`.
    void add(map_file_parts row) {
        const map_file_parts& added = rows.emplace_back(std::move(row));
        for (std::size_t i = 0; i < added.count; ++i) parts.emplace_back(&added, i);
        made.resize(parts.size());
        ready.resize(parts.size(), false);
    }

    output* out = nullptr;
    bool opened = true;
    bool written = true;
    // Under the writing's lock:
    std::deque<map_file_parts> rows;  // a row stays where it is as rows are added
    std::vector<std::pair<const map_file_parts*, std::size_t>> parts;  // each part's row and place in it
    std::vector<std::string> made;    // the texts of parts made and not yet written
    std::vector<bool> ready;          // whether each part is made
    std::size_t turn = 0;             // the part whose text is written next
    bool in_writing = false;          // a thread is writing a part of this file
};

// The rows each file gets once the map is complete, one for each file.
using rows_to_come = std::function<std::vector<map_file_parts>()>;

// How many parts are made ahead of their writing for each thread: the
// bound on what is held.
constexpr std::size_t PARTS_HELD_PER_THREAD = 8;

// Appends to `order` the parts of each file from `from[f]` on, taken in
// step so that the files' writing goes on side by side: the k-th of a
// file's n parts stands at k / n of the way.
void take_in_step(std::vector<std::pair<std::size_t, std::size_t>>& order, const std::vector<file_in_making>& files,
                  const std::vector<std::size_t>& from) {
    const std::size_t first = order.size();
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (std::size_t i = from[f]; i < files[f].parts.size(); ++i) order.emplace_back(f, i);
    }
    const auto among = [&](const std::pair<std::size_t, std::size_t>& part) {
        return std::pair{part.second - from[part.first], files[part.first].parts.size() - from[part.first]};
    };
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(first), order.end(), [&](const auto& a, const auto& b) {
        const auto [ka, na] = among(a);
        const auto [kb, nb] = among(b);
        return ka * nb < kb * na;
    });
}

// Makes the files' parts and writes each file's parts in their order, on
// the calling thread and the pool's. Every thread does what is due: it
// writes the next part of a file that no thread is writing and whose next
// part is made; else, the first thread there, it gets the rows to come
// while the others go on with the first rows; else it makes the next part
// not yet taken, as long as fewer than a bound are held; else it waits.
// The calling thread alone gets it all done when no other thread can be
// started.
void write_side_by_side(std::vector<file_in_making>& files, work_pool& pool, const rows_to_come& later) {
    std::vector<std::pair<std::size_t, std::size_t>> order;  // (file, part), the order parts are taken in
    take_in_step(order, files, std::vector<std::size_t>(files.size(), 0));
    const std::size_t most_held = PARTS_HELD_PER_THREAD * (pool.workers() + std::size_t{1});
    std::mutex lock_of_all;
    std::condition_variable changed;
    std::size_t next = 0;     // the first part not taken
    std::size_t held = 0;     // parts taken and not yet written
    std::size_t written = 0;  // parts written, of all the files
    bool later_taken = !later;
    bool later_added = !later;
    std::vector<std::string> spare;  // texts written, kept for the next parts
    const auto work = [&] {
        std::unique_lock<std::mutex> lock(lock_of_all);
        while (!later_added || written < order.size()) {
            const auto due = std::find_if(files.begin(), files.end(), [](const file_in_making& file) {
                return !file.in_writing && file.turn < file.parts.size() && file.ready[file.turn];
            });
            if (due != files.end()) {
                file_in_making& file = *due;
                file.in_writing = true;
                std::string text = std::move(file.made[file.turn]);
                lock.unlock();
                const bool ok = text.empty() || file.out->write(text);
                text.clear();
                lock.lock();
                file.written = file.written && ok;
                file.in_writing = false;
                ++file.turn;
                ++written;
                --held;
                spare.push_back(std::move(text));
                // A part may be taken in the room this one leaves. A part
                // that is made is written by the thread that made it, or
                // by the one writing its file, which look again.
                if (later_added && written == order.size()) {
                    changed.notify_all();
                } else {
                    changed.notify_one();
                }
            } else if (!later_taken) {
                later_taken = true;
                lock.unlock();
                std::vector<map_file_parts> rows = later();
                lock.lock();
                std::vector<std::size_t> from;
                for (std::size_t f = 0; f < files.size(); ++f) {
                    from.push_back(files[f].parts.size());
                    if (f < rows.size() && files[f].opened) files[f].add(std::move(rows[f]));
                }
                take_in_step(order, files, from);
                later_added = true;
                changed.notify_all();
            } else if (next < order.size() && held < most_held) {
                const auto [f, i] = order[next++];
                ++held;
                std::string text;
                if (!spare.empty()) {
                    text = std::move(spare.back());
                    spare.pop_back();
                }
                const auto [row, place] = files[f].parts[i];
                lock.unlock();
                row->make(place, text);
                lock.lock();
                files[f].made[i] = std::move(text);
                files[f].ready[i] = true;
            } else {
                changed.wait(lock);
            }
        }
    };
    // Each thread works until every part is written; one that starts late
    // finds nothing left.
    for (unsigned t = 0; t < pool.workers(); ++t) pool.submit(work);
    work();
    pool.wait();
}

// Frees the map's programs and targets in ranges side by side: a large
// map is many small blocks, freed faster by several threads than by one.
void let_go(application_map& map, work_pool& pool, std::size_t threads) {
    const std::size_t count = map.programs.size();
    std::vector<std::function<void()>> freeing;
    for (std::size_t r = 0; r < threads; ++r) {
        freeing.emplace_back([&map, r, threads, count] {
            for (std::size_t p = count * r / threads; p < count * (r + 1) / threads; ++p) {
                map.programs[p] = {};
                map.targets[p] = {};
            }
        });
    }
    run_tasks(pool, freeing);
}

}  // namespace

bool map_collector::finish(const command_line& line) {
    std::vector<mapped_program> programs;
    programs.reserve(programs_.size());
    for (mapped_program& program : programs_) {
        if (!program.file.empty()) programs.push_back(std::move(program));
    }
    // The threads of the map's end, started once for all its steps.
    const std::size_t threads = map_threads();
    work_pool pool(static_cast<unsigned>(threads - 1));
    map_resolution resolution = resolve_calls(
        std::move(programs),
        side_by_side{threads, [&pool](std::vector<std::function<void()>>& tasks) { run_tasks(pool, tasks); }});
    // The program list needs only the calls' targets: its parts are made
    // and written while the rest of the map is found.
    const application_map& map = resolution.map;
    const std::size_t ranges = threads * RANGES_PER_THREAD;
    if (line.output_dir.empty()) {
        stream_output console(stdout);
        std::vector<file_in_making> report;
        report.emplace_back(console);
        write_side_by_side(report, pool, [&] {
            complete_map(resolution);
            return std::vector<map_file_parts>{report_parts(map, ranges)};
        });
        return console.finish() && report[0].written;
    }
    // OUTDIR was made and checked by the batch run before any file. The
    // three files are made side by side, a compiled program of the same
    // name never overwritten.
    const std::array<std::string_view, 3> names{"keldrave-map.json", "keldrave-map.txt", "keldrave-map.dot"};
    std::vector<std::string> paths;
    std::deque<file_output> outs;  // a file's output stays where it is made
    std::vector<file_in_making> files;
    for (const std::string_view name : names) {
        std::string& path = paths.emplace_back(line.output_dir);
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
        file_in_making& file = files.emplace_back(outs.emplace_back(path, nullptr));
        file.opened = outs.back().open() == open_refusal::none;
        file.written = file.opened;
    }
    if (files[0].opened) files[0].add(json_program_parts(map, ranges));
    write_side_by_side(files, pool, [&] {
        complete_map(resolution);
        return std::vector<map_file_parts>{json_rest_parts(map, ranges), report_parts(map, ranges),
                                           dot_parts(map, ranges)};
    });
    bool all_written = true;
    for (std::size_t f = 0; f < outs.size(); ++f) {
        const bool written = outs[f].finish() && files[f].written;
        if (!written) std::fprintf(stderr, "Can not write map file %s\n", paths[f].c_str());
        all_written = all_written && written;
    }
    let_go(resolution.map, pool, threads);
    return all_written;
}

}  // namespace keldrave
