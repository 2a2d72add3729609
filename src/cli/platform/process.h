// The command's process: the processors it may use, its number, and what
// happens when it is stopped by a signal.
#pragma once

#include <cstdint>
#include <string>

namespace keldrave::platform {

// The processors this process may run on (at least one).
unsigned available_processors();

// A number no other running process has: it keeps temporary names apart.
std::uint64_t process_number();

// Installs the handlers that remove the watched temporary files when the
// process is stopped (on POSIX every signal whose default action ends the
// process; Ctrl-C, Ctrl-Break, the console window closed, a logoff or a
// shutdown on Windows) and then let the stop end the process as it would
// have; a signal the process ignores stays ignored. A closed pipe on a
// console stream no longer ends the process: the write fails instead. The
// command calls it once, first.
void prepare_for_stops();

// A temporary file as a stop removes it: its name in a folder held open
// (`folder`, the folder's native handle), or its whole path where `folder`
// is -1.
struct watched_file {
    std::intptr_t folder = -1;
    std::string name;
};

// Watches a temporary file, before the file is created: a stop removes it.
// The entry must stay valid, and its folder open, until forget_temporary().
// It opens the thread's creation, which end_creation() closes once the file
// is created or its creation failed: a stop waits for every creation under
// way, so that no file is created behind its back. False when no slot is
// free; the caller must then not create the file (and ends no creation).
// Once a stop is under way it does not return: the process ends.
bool watch_temporary(const watched_file* file);
// Closes the calling thread's creation that watch_temporary() opened.
void end_creation();
// Stops watching, once the file is renamed or removed. When a stop has
// already taken the entry to remove its file, it does not return, so that
// the entry stays valid while the stop reads it: the process ends.
void forget_temporary(const watched_file* file);

// While a thread creates a watched file, the stop signals are held back
// from it (a stop handled on that thread would wait for its own creation);
// they are let through again when the creation ends. Nothing on systems
// whose stops run on a thread of their own.
void hold_stops();
void release_stops();

}  // namespace keldrave::platform
