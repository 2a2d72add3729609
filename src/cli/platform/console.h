// The command's console streams.
#pragma once

#include <cstdio>

namespace keldrave::platform {

// Whether the stream is a terminal.
bool is_terminal(std::FILE* stream);

}  // namespace keldrave::platform
