// The outputs that the command writes over in place, and what becomes of
// them when the process is stopped by SIGINT, SIGTERM or SIGHUP: each is
// cut where its writing stands, so that an interrupted run leaves what it
// wrote and nothing of the file it was writing over, as a run that emptied
// its output first would.
#pragma once

namespace keldrave {

// Installs the handlers that cut the watched outputs, leaving a signal
// that the process ignores ignored. The command calls it once, first.
void cut_outputs_when_interrupted();

// Watches an open descriptor; false when no slot is free, and the caller
// must then empty the file before writing it.
bool watch_output(int fd);

// Stops watching a descriptor before it is closed.
void forget_output(int fd);

}  // namespace keldrave
