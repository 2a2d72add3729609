// The listing of a compiled file: its container, every line record's bytes
// beside the line it decodes to, and the damage where it is met.
#pragma once

#include "driver/command_line.h"

namespace keldrave {

// Runs `keldrave --list FILE`; returns the exit status.
int run_list(const command_line& line);

}  // namespace keldrave
