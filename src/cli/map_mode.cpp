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

// Runs the tasks on the pool's threads and on this one, and returns when
// all are done. A pool that got no thread leaves them all to this one.
void run_tasks(work_pool& pool, std::vector<std::function<void()>>& tasks) {
    for (std::size_t i = 1; i < tasks.size(); ++i) pool.submit(tasks[i]);
    if (!tasks.empty()) tasks[0]();
    pool.wait();
}

// A file's long lists are cut in this many ranges for each thread.
constexpr std::size_t RANGES_PER_THREAD = 16;

// How far the map has come: its calls resolved (with the missing programs
// and the files used), its entry points found, and whole.
enum class map_stage : std::uint8_t { resolved, entry_points, whole };

// A row of a map file's parts: cut once the map has come far enough for
// the cut, its parts made once it has come far enough for them.
struct row_to_come {
    map_stage cut_after = map_stage::whole;
    map_stage made_after = map_stage::whole;
    std::function<map_file_parts()> cut;
};

// A map file on its way: its rows of parts, and how far their making and
// writing have come. A file that could not be opened gets no part.
struct file_in_making {
    file_in_making(output& to, bool opened, std::vector<row_to_come> coming) : out(&to), written(opened) {
        if (opened) to_come = std::move(coming);
    }

    // Appends the parts of `row`, made once the map is at `stage`.
    void add(map_file_parts row, map_stage stage) {
        const map_file_parts& added = rows.emplace_back(std::move(row));
        for (std::size_t i = 0; i < added.count; ++i) parts.push_back({&added, i, stage});
        made.resize(parts.size());
        ready.resize(parts.size(), false);
    }

    // Whether its next row may be cut, or its next part taken, with the map
    // at `stage`.
    bool row_due(map_stage stage) const {
        return !cutting && rows_cut < to_come.size() && to_come[rows_cut].cut_after <= stage;
    }
    bool part_due(map_stage stage) const { return taken < parts.size() && parts[taken].after <= stage; }
    // Whether every part is taken, or made, and no row is left to cut.
    bool all_taken() const { return rows_cut == to_come.size() && !cutting && taken == parts.size(); }
    bool all_made() const { return all_taken() && made_count == parts.size(); }
    // Parts taken and not yet written.
    std::size_t on_the_way() const { return taken - turn; }

    struct part {
        const map_file_parts* row;
        std::size_t place;  // in its row
        map_stage after;    // how far the map must have come for it to be made
    };

    output* out = nullptr;
    bool written = true;  // false once a write failed, or the file could not be opened
    // Under the writing's lock:
    std::vector<row_to_come> to_come;  // its rows, cut in their order
    std::size_t rows_cut = 0;          // rows taken for cutting
    bool cutting = false;              // a thread is cutting a row of this file
    std::deque<map_file_parts> rows;   // a row stays where it is as rows are added
    std::vector<part> parts;
    std::vector<std::string> made;     // the texts of parts made and not yet written
    std::vector<bool> ready;           // whether each part is made
    std::size_t taken = 0;             // parts taken for making, in their order
    std::size_t made_count = 0;        // parts made
    std::size_t turn = 0;              // the part whose text is written next
    bool in_writing = false;           // a thread is writing a part of this file
};

// How many parts are made ahead of their writing for each thread: the
// bound on what is held.
constexpr std::size_t PARTS_HELD_PER_THREAD = 8;

// Makes the files' parts and writes each file's parts in their order, on
// the calling thread and the pool's, while one of them takes the map from
// resolved to whole with `steps`, one stage each. Every thread does what
// is due, the first of these it can:
// - write the next part of a file that no thread is writing, once made;
// - take the map's next step, when no thread is taking one;
// - cut a file's next row, once the map has come far enough for it;
// - make the next part of the file with the fewest parts on their way to
//   its writing, once the map has come far enough for it, as long as fewer
//   than a bound are held, so that the files' writing goes on side by side;
// - once every part is made, free the rows, or do one of the `chores`
//   (work that must wait until nothing reads the map any more), while the
//   last parts are written;
// - wait, while a part may still be taken or a chore is left; else leave. A
//   part made and not yet written is written by the thread that made it or
//   by the one writing its file, which both look again, so the threads that
//   leave leave none behind.
// The calling thread alone gets it all done when no other thread can be
// started.
void write_side_by_side(std::vector<file_in_making>& files, work_pool& pool, std::size_t threads,
                        const std::array<std::function<void()>, 2>& steps,
                        const std::vector<std::function<void()>>& chores) {
    const std::size_t helpers = std::min<std::size_t>(threads - 1, pool.workers());
    const std::size_t most_held = PARTS_HELD_PER_THREAD * (helpers + 1);
    std::mutex lock_of_all;
    std::condition_variable changed;
    std::size_t held = 0;  // parts taken and not yet written
    map_stage stage = map_stage::resolved;
    std::size_t steps_taken = 0;  // steps begun; the one under way ends at steps_taken == stage + 1
    const auto whole = [&] { return stage == map_stage::whole; };
    std::size_t chores_taken = 0;
    bool rows_let_go = false;
    std::vector<std::string> spare;  // texts written, kept for the next parts
    // Whether no part is left to take, now or once a row is cut.
    const auto all_taken = [&] {
        return whole() && std::all_of(files.begin(), files.end(), [](const file_in_making& f) { return f.all_taken(); });
    };
    const auto all_made = [&] {
        return all_taken() && std::all_of(files.begin(), files.end(), [](const file_in_making& f) { return f.all_made(); });
    };
    const auto work = [&] {
        std::unique_lock<std::mutex> lock(lock_of_all);
        while (true) {
            const auto due = std::find_if(files.begin(), files.end(), [](const file_in_making& file) {
                return !file.in_writing && file.turn < file.parts.size() && file.ready[file.turn];
            });
            const auto to_cut = std::find_if(files.begin(), files.end(),
                                             [&](const file_in_making& file) { return file.row_due(stage); });
            // The file with the fewest parts on their way to its writing
            // that has a part to take: no file waits for its parts while
            // another has many made.
            auto to_make = files.end();
            for (auto f = files.begin(); f != files.end(); ++f) {
                if (f->part_due(stage) && (to_make == files.end() || f->on_the_way() < to_make->on_the_way())) {
                    to_make = f;
                }
            }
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
                --held;
                spare.push_back(std::move(text));
                // A part may be taken in the room this one leaves.
                changed.notify_one();
            } else if (steps_taken < steps.size() && steps_taken == static_cast<std::size_t>(stage)) {
                const std::function<void()>& step = steps[steps_taken++];
                lock.unlock();
                step();
                lock.lock();
                stage = static_cast<map_stage>(steps_taken);
                changed.notify_all();
            } else if (to_cut != files.end()) {
                file_in_making& file = *to_cut;
                file.cutting = true;
                const row_to_come& row = file.to_come[file.rows_cut++];
                lock.unlock();
                map_file_parts cut = row.cut();
                lock.lock();
                file.add(std::move(cut), row.made_after);
                file.cutting = false;
                changed.notify_all();
            } else if (to_make != files.end() && held < most_held) {
                file_in_making& file = *to_make;
                const std::size_t i = file.taken++;
                ++held;
                std::string text;
                if (!spare.empty()) {
                    text = std::move(spare.back());
                    spare.pop_back();
                }
                const file_in_making::part part = file.parts[i];
                lock.unlock();
                part.row->make(part.place, text);
                lock.lock();
                file.made[i] = std::move(text);
                file.ready[i] = true;
                ++file.made_count;
                // The threads waiting for the chores may start.
                if (chores_taken < chores.size() && all_made()) changed.notify_all();
            } else if (!rows_let_go && all_made()) {
                // No part is made any more: what the rows hold to make
                // them goes.
                rows_let_go = true;
                std::vector<std::deque<map_file_parts>> rows;
                for (file_in_making& file : files) rows.push_back(std::move(file.rows));
                lock.unlock();
                rows.clear();
                lock.lock();
            } else if (chores_taken < chores.size() && all_made()) {
                const std::function<void()>& chore = chores[chores_taken++];
                lock.unlock();
                chore();
                lock.lock();
            } else if (!all_taken() || chores_taken < chores.size()) {
                changed.wait(lock);
            } else {
                return;
            }
        }
    };
    for (std::size_t t = 0; t < helpers; ++t) pool.submit(work);
    work();
    pool.wait();
    // A pool that got no thread, or threads that left before every part
    // was made, leave chores to this one.
    for (; chores_taken < chores.size(); ++chores_taken) chores[chores_taken]();
}

// Frees the map's programs and targets in ranges side by side: a large
// map is many small blocks, freed faster by several threads than by one.
std::vector<std::function<void()>> letting_go(application_map& map, std::size_t threads) {
    const std::size_t count = map.programs.size();
    std::vector<std::function<void()>> freeing;
    for (std::size_t r = 0; r < threads; ++r) {
        freeing.emplace_back([&map, r, threads, count] {
            // Moved out, so that the strings' own room goes too.
            for (std::size_t p = count * r / threads; p < count * (r + 1) / threads; ++p) {
                const mapped_program program = std::move(map.programs[p]);
                const std::vector<call_target> targets = std::move(map.targets[p]);
            }
        });
    }
    return freeing;
}

}  // namespace

std::size_t map_collector::threads() {
    return std::clamp<std::size_t>(platform::available_processors(), 1, MAP_THREADS);
}

bool map_collector::finish(const command_line& line, work_pool& pool, const output_rules& rules) {
    std::vector<mapped_program> programs;
    programs.reserve(programs_.size());
    for (mapped_program& program : programs_) {
        if (!program.file.empty()) programs.push_back(std::move(program));
    }
    const std::size_t threads = map_collector::threads();
    application_map resolved = resolve_calls(
        std::move(programs),
        side_by_side{threads, [&pool](std::vector<std::function<void()>>& tasks) { run_tasks(pool, tasks); }});
    const application_map& map = resolved;
    const std::size_t ranges = threads * RANGES_PER_THREAD;
    const std::array<std::function<void()>, 2> steps{[&] { find_entry_points(resolved); },
                                                     [&] { find_never_called(resolved); }};
    const auto row = [&](map_stage cut_after, map_stage made_after,
                         map_file_parts (*parts)(const application_map&, std::size_t)) {
        return row_to_come{cut_after, made_after, [&map, parts, ranges] { return parts(map, ranges); }};
    };
    // The report's call tree is cut from the entry points; its last part
    // lists what is never called.
    const row_to_come report = row(map_stage::entry_points, map_stage::whole, report_parts);
    if (line.output_dir.empty()) {
        stream_output console(stdout);
        std::vector<file_in_making> files;
        files.emplace_back(console, true, std::vector<row_to_come>{report});
        write_side_by_side(files, pool, threads, steps, letting_go(resolved, threads));
        return console.finish() && files[0].written;
    }
    // OUTDIR was made and checked by the batch run before any file. The
    // three files are made side by side, a compiled program of the same
    // name never overwritten. The JSON's program list and the graph need
    // only the calls' targets and the missing programs: they are made and
    // written while the rest of the map is found.
    const std::array<std::string_view, 3> names{"keldrave-map.json", "keldrave-map.txt", "keldrave-map.dot"};
    std::array<std::vector<row_to_come>, 3> rows{
        std::vector<row_to_come>{row(map_stage::resolved, map_stage::resolved, json_program_parts),
                                 row(map_stage::resolved, map_stage::whole, json_rest_parts)},
        std::vector<row_to_come>{report},
        std::vector<row_to_come>{row(map_stage::resolved, map_stage::resolved, dot_program_parts),
                                 row(map_stage::resolved, map_stage::resolved, dot_rest_parts)}};
    std::vector<std::string> paths;
    std::deque<file_output> outs;  // a file's output stays where it is made
    std::vector<file_in_making> files;
    for (std::size_t f = 0; f < names.size(); ++f) {
        std::string& path = paths.emplace_back(line.output_dir);
        if (!path.empty() && path.back() != '/') path += '/';
        path += names[f];
        file_output& out = outs.emplace_back(path, nullptr, rules);
        files.emplace_back(out, out.open() == open_refusal::none, std::move(rows[f]));
    }
    write_side_by_side(files, pool, threads, steps, letting_go(resolved, threads));
    bool all_written = true;
    for (std::size_t f = 0; f < outs.size(); ++f) {
        const bool written = outs[f].finish() && files[f].written;
        if (!written) report_file_error(paths[f], outs[f].reason().empty() ? "Can not write map file" : outs[f].reason());
        all_written = all_written && written;
    }
    return all_written;
}

}  // namespace keldrave
