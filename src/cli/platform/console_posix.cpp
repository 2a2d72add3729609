/*
 * Asks the descriptor under a stdio stream whether it is a terminal, and the environment whether
 * that terminal can clear.
 */
#include "cli/platform/console.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace keldrave::platform {

bool is_terminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

bool can_clear_screen(std::FILE* stream) {
    const char* term = std::getenv("TERM");
    // The null test comes first: a string_view cannot be built from null.
    return is_terminal(stream) && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace keldrave::platform
