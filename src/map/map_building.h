// The application map built with its independent steps run side by side
// by the caller's threads, and in two steps for a caller that has work to
// do in between: the calls resolved, in ranges of programs side by side;
// then the entry points, the missing programs, the blocks never called and
// the files used. The map is the one map_application builds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

// How the caller runs tasks: `run` runs every task and returns when all
// are done; `tasks` is how many it runs at once.
struct side_by_side {
    std::size_t tasks = 1;
    std::function<void(std::vector<std::function<void()>>&)> run;
};

application_map map_application(std::vector<mapped_program> programs, const side_by_side& run);

// What a range of programs finds while its calls are resolved: the names
// it has resolved so far outside their programs, and its missing programs
// and files used in the order it meets them. Ranges are merged in program
// order, which gives the lists of the whole application.
struct range_findings {
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    struct known_name {
        call_target target;
        std::size_t missing = NONE;  // where the name stands in `missing`, once a call of it is missing
    };
    std::unordered_map<std::string, known_name> known;
    std::vector<missing_program> missing;
    std::unordered_map<std::string, std::size_t> missing_index;
    std::vector<file_use> files;
    std::unordered_map<std::string, std::size_t> file_index;

    // Where the missing program `name` stands in `missing`.
    std::size_t missing_at(const std::string& name);
};

// The map after its first step: the programs and their calls' targets,
// with what the ranges found for the second step.
struct map_resolution {
    application_map map;
    std::vector<range_findings> found;
};

map_resolution resolve_calls(std::vector<mapped_program> programs, const side_by_side& run);
// Fills in the rest of the map from what its ranges found.
void complete_map(map_resolution& resolution);

}  // namespace keldrave
