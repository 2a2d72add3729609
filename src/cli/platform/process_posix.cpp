#include "cli/platform/process.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <thread>

namespace keldrave::platform {

namespace {

// A signal handler takes no argument, so the names of the temporary files
// it removes are kept here, the one place of the command with state of its
// own at namespace scope. A slot holds a pointer to a name its owner keeps
// alive while it is watched; null is a free slot. Each worker writes one
// file at a time, and the workers are at most the processors.
constexpr std::size_t SLOTS = 1024;
static_assert(std::atomic<const char*>::is_always_lock_free, "read from a signal handler");
constinit std::array<std::atomic<const char*>, SLOTS> watched{};

constexpr std::array<int, 5> STOPPED_BY = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

// What a slot holds once a stop has passed it: neither free nor a name.
constexpr char STOPPING = '\0';

// Removes every watched temporary file, then lets the signal do what it
// would have done: end the process. Every slot is marked as passed first,
// so that no worker can watch a new name behind the handler's back, and a
// worker that created its file just before sees the mark and removes it
// itself. unlink() and raise() may be called here.
extern "C" void remove_and_stop(int signal_number) {
    for (std::atomic<const char*>& slot : watched) {
        const char* name = slot.exchange(&STOPPING);
        if (name != nullptr && name != &STOPPING) (void)::unlink(name);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

unsigned available_processors() {
    // The processors this process may run on, which a container or taskset
    // may hold below the machine's count.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    unsigned cores = std::thread::hardware_concurrency();
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(cores, 1u);
}

std::uint64_t process_number() { return static_cast<std::uint64_t>(::getpid()); }

void prepare_for_stops() {
    ::signal(SIGPIPE, SIG_IGN);
    for (const int signal_number : STOPPED_BY) {
        struct sigaction now {};
        if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction remove {};
        remove.sa_handler = remove_and_stop;
        ::sigemptyset(&remove.sa_mask);
        for (const int other : STOPPED_BY) ::sigaddset(&remove.sa_mask, other);
        ::sigaction(signal_number, &remove, nullptr);
    }
}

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
