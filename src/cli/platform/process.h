// The command's process: the processors it may use, its number, and what
// happens when it is stopped by a signal.
#pragma once

#include <cstdint>

namespace keldrave::platform {

// The processors this process may run on (at least one).
unsigned available_processors();

// A number no other running process has: it keeps temporary names apart.
std::uint64_t process_number();

// Installs the handlers that remove the watched temporary files when the
// process is stopped (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ on POSIX)
// and then let the signal end the process; a signal the process ignores
// stays ignored. A closed pipe on a console stream no longer ends the
// process: the write fails instead. The command calls it once, first.
void prepare_for_stops();

// Watches a temporary file's name, before the file is created: a stop
// removes it. The text must stay valid until forget_temporary(). False when
// no slot is free; the caller must then not create the file.
bool watch_temporary(const char* path);
// Whether the name is still watched, asked once the file is created: false
// when a stop came in between, and the caller then removes the file itself.
bool still_watched(const char* path);
// Stops watching, once the file is renamed or removed.
void forget_temporary(const char* path);

}  // namespace keldrave::platform
