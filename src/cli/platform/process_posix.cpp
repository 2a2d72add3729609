#include "cli/platform/process.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <thread>

#include "cli/platform/watched_temporaries.h"

namespace keldrave::platform {

namespace {

constexpr std::array<int, 5> STOPPED_BY = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ};

// Removes every watched temporary file, then lets the signal do what it
// would have done: end the process. unlink() and raise() may be called here.
extern "C" void remove_and_stop(int signal_number) {
    remove_watched_temporaries(::unlink);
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

namespace {

sigset_t stop_signals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal_number : STOPPED_BY) ::sigaddset(&set, signal_number);
    return set;
}

}  // namespace

void hold_stops() {
    const sigset_t set = stop_signals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void release_stops() {
    const sigset_t set = stop_signals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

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

}  // namespace keldrave::platform
