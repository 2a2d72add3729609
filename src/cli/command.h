// The command: reads its command line and runs the mode it names.
#pragma once

namespace keldrave {

// The whole command for a command line; returns the exit status.
int run(int argc, char** argv);

}  // namespace keldrave
