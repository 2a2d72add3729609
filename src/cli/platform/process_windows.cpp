#include "cli/platform/process.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <thread>

#include "cli/platform/wide_text_windows.h"

namespace keldrave::platform {

namespace {

// The console calls its control handler with no argument of the
// command's, so the names of the temporary files it removes are kept here,
// the one place of the command with state of its own at namespace scope. A
// slot holds a pointer to a name its owner keeps alive while it is
// watched; null is a free slot.
constexpr std::size_t SLOTS = 1024;
constinit std::array<std::atomic<const char*>, SLOTS> watched{};

// What a slot holds once a stop has passed it: neither free nor a name.
constexpr char STOPPING = '\0';

// The exit status of a process that Ctrl-C ended.
constexpr UINT STOPPED_STATUS = 0xC000013Au;

// Ctrl-C, Ctrl-Break, the console window closed, the user logging off or
// the system shutting down: the handler runs on a thread of its own while
// the workers go on. Every slot is marked as passed first, so that no
// worker can watch a new name behind its back, and a worker that created
// its file just before sees the mark and removes it itself; then the
// process ends at once, as the default handler would end it, without
// returning to the workers. A file still open is only marked for removal
// and goes with its last handle, when the process ends.
BOOL WINAPI remove_and_stop(DWORD) {
    for (std::atomic<const char*>& slot : watched) {
        const char* name = slot.exchange(&STOPPING);
        if (name == nullptr || name == &STOPPING) continue;
        const std::wstring path = windows::system_path(name);
        (void)DeleteFileW(path.c_str());
    }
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

void prepare_for_stops() { SetConsoleCtrlHandler(remove_and_stop, TRUE); }

bool watch_temporary(const char* path) {
    for (std::atomic<const char*>& slot : watched) {
        const char* free = nullptr;
        if (slot.compare_exchange_strong(free, path)) return true;
    }
    return false;
}

bool still_watched(const char* path) {
    for (const std::atomic<const char*>& slot : watched) {
        if (slot.load() == path) return true;
    }
    return false;
}

void forget_temporary(const char* path) {
    for (std::atomic<const char*>& slot : watched) {
        const char* held = path;
        if (slot.compare_exchange_strong(held, nullptr)) return;
    }
}

}  // namespace keldrave::platform
