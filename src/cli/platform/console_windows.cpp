#include "cli/platform/console.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string_view>

namespace keldrave::platform {

// A real console that takes escape sequences, which the command switches on
// where the console can (console_session): not a file or a pipe, nor NUL,
// which is a character device as a console is. An older console that
// cannot take them counts as none, so that batch mode's progress line,
// which is redrawn with them, is left out there.
bool is_terminal(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool can_clear_screen(std::FILE* stream) {
    if (!is_terminal(stream)) return false;
    const char* term = std::getenv("TERM");
    return term == nullptr || std::string_view(term) != "dumb";
}

}  // namespace keldrave::platform
