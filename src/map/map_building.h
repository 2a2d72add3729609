// The application map built with its independent steps run side by side
// by the caller's threads, and in two steps for a caller that has work to
// do in between: the calls resolved, in ranges of programs side by side,
// with the missing programs and the files used; then the entry points and
// the blocks never called. The map is the one map_application builds.
#pragma once

#include <cstddef>
#include <functional>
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

// The map's first step: the programs, their calls' targets, the missing
// programs and the files used.
application_map resolve_calls(std::vector<mapped_program> programs, const side_by_side& run);
// The second: the entry points, then the blocks never called, which need them.
void complete_map(application_map& map);
void find_entry_points(application_map& map);
void find_never_called(application_map& map);

}  // namespace keldrave
