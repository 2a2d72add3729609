// Batch mode: every compiled file under the given paths decompiled into an
// output folder, side by side on worker threads, one console line per file.
#pragma once

#include "cli/command_line.h"

namespace keldrave {

// Runs `keldrave [-j N] [--transcript] -o OUTDIR PATH...`; returns the exit status.
int run_batch(const command_line& line);

}  // namespace keldrave
