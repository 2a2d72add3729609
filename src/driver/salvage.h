// Salvage: what a damaged compiled file still holds, recovered where the
// classic run stops.
#pragma once

#include "driver/command_line.h"

namespace keldrave {

// Runs `keldrave --salvage INPUT OUTPUT`; returns the exit status.
int run_salvage(const command_line& line);

}  // namespace keldrave
