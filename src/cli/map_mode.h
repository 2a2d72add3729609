// The --map mode: the application map of a batch run. With -o it writes
// keldrave-map.json, keldrave-map.txt and keldrave-map.dot into the output
// folder beside the sources; without, it prints the readable report and
// writes no file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/command_line.h"
#include "cli/file_io.h"
#include "keldrave/keldrave.h"
#include "run/work_pool.h"

namespace keldrave {

// A source that is decoded but not kept: the map without -o writes no file.
class discarded_source final : public output {
public:
    bool write(std::string_view) override { return true; }
};

// The files under the run's folders as the batch walk found them: every
// file, not only the compiled ones, in the walk's order, and the folders
// whose files they are, as they were named; each folder is listed once.
// The map looks for the files the programs use among them.
struct walked_files {
    std::vector<std::string> paths;
    std::unordered_set<std::string> folders;
};

// One slot per file of the batch run, filled by the worker that runs it.
class map_collector {
public:
    explicit map_collector(std::size_t files) : programs_(files) {}

    // Where the run of file `i` gathers its facts and leaves its names and
    // status; a slot left without a file name (a folder that could not be
    // read) is no program.
    mapped_program& slot(std::size_t i) { return programs_[i]; }

    // How many threads the map's end runs on, the caller's among them (one
    // for each map file): the pool it is given should hold at least one fewer.
    static constexpr std::size_t threads() { return 3; }

    // Builds the map and writes or prints it as the command line asks, its
    // files under `rules` on this thread and two of the pool's; false when a
    // map file could not be written. `walked` is what the batch walk found
    // under the operands that are folders.
    bool finish(const command_line& line, work_pool& pool, const output_rules& rules, walked_files walked);

private:
    std::vector<mapped_program> programs_;
};

}  // namespace keldrave
