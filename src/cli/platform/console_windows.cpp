#include "cli/platform/console.h"

#include <io.h>
#include <windows.h>

namespace keldrave::platform {

// A real console, not merely a character device: NUL is one of those too.
bool is_terminal(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace keldrave::platform
