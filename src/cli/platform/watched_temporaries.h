// The names of the temporary files that a stopped process must remove, for
// the stop handler of each system; the command's side of them is
// watch_temporary() and its partners in process.h.
#pragma once

#include "cli/platform/process.h"

namespace keldrave::platform {

// Removes every watched file with `remove`, and marks every slot so that no
// name can be watched from then on. Called from a signal handler or the
// system's stop callback: it only reads and swaps atomics and calls `remove`.
void remove_watched_temporaries(void (*remove)(const watched_file& file)) noexcept;

}  // namespace keldrave::platform
