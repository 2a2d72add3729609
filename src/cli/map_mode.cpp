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

// A map file on its way: its parts, and how far its writing has come.
struct file_in_making {
    file_in_making(output& to, map_file_parts file_parts) : out(&to), parts(std::move(file_parts)) {}

    output* out = nullptr;
    map_file_parts parts;
    bool written = true;
    // Under the writing's lock:
    std::vector<std::string> made;     // the texts of parts made and not yet written
    std::vector<bool> ready;           // whether each part is made
    std::size_t turn = 0;              // the part whose text is written next
    bool in_writing = false;           // a thread is writing a part of this file
};

// How many parts are made ahead of their writing for each thread: the
// bound on what is held.
constexpr std::size_t PARTS_HELD_PER_THREAD = 2;

// Makes the files' parts and writes each file's parts in their order, on
// the calling thread and the pool's. Every thread does what
// is due: it writes the next part of a file that no thread is writing and
// whose next part is made, else makes the next part not yet taken (each
// file's parts are taken in their order), as long as fewer than a bound
// are held; else it waits. The calling thread alone gets it all
// done when no other thread can be started.
void write_side_by_side(std::vector<file_in_making>& files, work_pool& pool) {
    std::vector<std::pair<std::size_t, std::size_t>> order;  // (file, part), the order parts are taken in
    for (file_in_making& file : files) {
        file.made.assign(file.parts.count, {});
        file.ready.assign(file.parts.count, false);
    }
    // The files' parts are taken in step, so that their writing goes on side
    // by side: part i of a file of n parts stands at i / n of the way.
    for (std::size_t f = 0; f < files.size(); ++f) {
        for (std::size_t i = 0; i < files[f].parts.count; ++i) order.emplace_back(f, i);
    }
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        return a.second * files[b.first].parts.count < b.second * files[a.first].parts.count;
    });
    const std::size_t most_held = PARTS_HELD_PER_THREAD * (pool.workers() + std::size_t{1});
    std::mutex lock_of_all;
    std::condition_variable changed;
    std::size_t next = 0;     // the first part not taken
    std::size_t held = 0;     // parts taken and not yet written
    std::size_t written = 0;  // parts written, of all the files
    std::vector<std::string> spare;  // texts written, kept for the next parts
    const auto work = [&] {
        std::unique_lock<std::mutex> lock(lock_of_all);
        while (written < order.size()) {
            const auto due = std::find_if(files.begin(), files.end(), [](const file_in_making& file) {
                return !file.in_writing && file.turn < file.parts.count && file.ready[file.turn];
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
                if (written == order.size()) {
                    changed.notify_all();
                } else {
                    changed.notify_one();
                }
            } else if (next < order.size() && held < most_held) {
                const auto [f, i] = order[next++];
                ++held;
                std::string text;
                if (!spare.empty()) {
                    text = std::move(spare.back());
                    spare.pop_back();
                }
                lock.unlock();
                files[f].parts.make(i, text);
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
    const application_map map =
        map_application(std::move(programs), side_by_side{threads, [&pool](std::vector<std::function<void()>>& tasks) {
                            run_tasks(pool, tasks);
                        }});
    const std::size_t ranges = threads * RANGES_PER_THREAD;
    if (line.output_dir.empty()) {
        stream_output console(stdout);
        std::vector<file_in_making> report;
        report.emplace_back(console, report_parts(map, ranges));
        write_side_by_side(report, pool);
        return console.finish() && report[0].written;
    }
    // OUTDIR was made and checked by the batch run before any file. The
    // three files are made side by side, a compiled program of the same
    // name never overwritten.
    const std::array<std::string_view, 3> names{"keldrave-map.json", "keldrave-map.txt", "keldrave-map.dot"};
    std::vector<std::string> paths;
    std::deque<file_output> outs;  // a file's output stays where it is made
    for (const std::string_view name : names) {
        std::string& path = paths.emplace_back(line.output_dir);
        if (!path.empty() && path.back() != '/') path += '/';
        path += name;
        outs.emplace_back(path, nullptr);
    }
    // Each file is cut in parts on a thread of its own: cutting the report
    // walks the call tree.
    std::array<map_file_parts, 3> parts;
    std::vector<std::function<void()>> cutting{[&] { parts[0] = json_parts(map, ranges); },
                                               [&] { parts[1] = report_parts(map, ranges); },
                                               [&] { parts[2] = dot_parts(map, ranges); }};
    run_tasks(pool, cutting);
    // A file that cannot be opened gets no part and is not written.
    std::vector<file_in_making> files;
    for (std::size_t f = 0; f < outs.size(); ++f) {
        const bool opened = outs[f].open() == open_refusal::none;
        files.emplace_back(outs[f], opened ? std::move(parts[f]) : map_file_parts{});
        files.back().written = opened;
    }
    write_side_by_side(files, pool);
    bool all_written = true;
    for (std::size_t f = 0; f < outs.size(); ++f) {
        const bool written = outs[f].finish() && files[f].written;
        if (!written) std::fprintf(stderr, "Can not write map file %s\n", paths[f].c_str());
        all_written = all_written && written;
    }
    return all_written;
}

}  // namespace keldrave
