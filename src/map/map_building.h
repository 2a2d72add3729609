// The application map built with its independent steps run side by side
// by the caller's threads: the resolution of ranges of programs, then the
// entry points, the missing programs and the files used. The map is the
// one map_application builds.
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

}  // namespace keldrave
