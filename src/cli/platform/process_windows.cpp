#include "cli/platform/process.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <thread>

#include "cli/platform/watched_temporaries.h"
#include "cli/platform/wide_text_windows.h"

namespace keldrave::platform {

namespace {

// The exit status of a process that Ctrl-C ended.
constexpr UINT STOPPED_STATUS = 0xC000013Au;

// A file still open is only marked for removal, and goes with its last
// handle when the process ends. Its entry holds its whole path.
void remove_one(const watched_file& file) {
    const std::wstring path = windows::system_path(file.name);
    (void)DeleteFileW(path.c_str());
}

// Ctrl-C, Ctrl-Break, the console window closed, the user logging off or
// the system shutting down: the handler runs on a thread of its own while
// the workers go on. It removes every watched temporary file, then ends
// the process at once, as the default handler would end it, without
// returning to the workers.
BOOL WINAPI remove_and_stop(DWORD) {
    remove_watched_temporaries(remove_one);
    TerminateProcess(GetCurrentProcess(), STOPPED_STATUS);
    return TRUE;
}

}  // namespace

unsigned available_processors() {
    // The processors this process may run on, which a job object or an
    // affinity set by the user may hold below the machine's count.
    unsigned cores = std::thread::hardware_concurrency();
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
        cores = static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process_mask)));
    }
    return std::max(cores, 1u);
}

std::uint64_t process_number() { return GetCurrentProcessId(); }

// The console's stop events are handled on a thread of their own, never on
// one that is creating a file: nothing to hold back.
void hold_stops() {}
void release_stops() {}

void prepare_for_stops() { SetConsoleCtrlHandler(remove_and_stop, TRUE); }

}  // namespace keldrave::platform
