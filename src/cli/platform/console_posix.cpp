#include "cli/platform/console.h"

#include <unistd.h>

namespace keldrave::platform {

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace keldrave::platform
