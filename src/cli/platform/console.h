// The command's console streams.
#pragma once

#include <cstdio>

namespace keldrave::platform {

// Whether the stream is a terminal.
bool is_terminal(std::FILE* stream);

// Whether the screen behind the stream can be cleared with escape
// sequences: a terminal whose TERM is set and is not "dumb" on POSIX; on
// Windows a real console that takes them, unless TERM says "dumb".
bool can_clear_screen(std::FILE* stream);

}  // namespace keldrave::platform
