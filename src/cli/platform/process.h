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
// process is stopped (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ on POSIX;
// Ctrl-C, Ctrl-Break, the console window closed, a logoff or a shutdown on
// Windows) and then let the stop end the process; a signal the process
// ignores stays ignored. A closed pipe on a console stream no longer ends the
// process: the write fails instead. The command calls it once, first.
void prepare_for_stops();

// Watches a temporary file's name, before the file is created: a stop
// removes it. The text must stay valid until forget_temporary(). It opens
// the thread's creation, which end_creation() closes once the file is
// created or its creation failed: a stop waits for every creation under
// way, so that no file is created behind its back. False when no slot is
// free; the caller must then not create the file (and ends no creation).
// Once a stop is under way it does not return: the process ends.
bool watch_temporary(const char* path);
// Closes the calling thread's creation that watch_temporary() opened.
void end_creation();
// Stops watching, once the file is renamed or removed. When a stop has
// already taken the name to remove it, it does not return, so that the text
// stays valid while the stop reads it: the process ends.
void forget_temporary(const char* path);

// While a thread creates a watched file, the stop signals are held back
// from it (a stop handled on that thread would wait for its own creation);
// they are let through again when the creation ends. Nothing on systems
// whose stops run on a thread of their own.
void hold_stops();
void release_stops();

}  // namespace keldrave::platform
