#include "cli/platform/process.h"

#include <fcntl.h>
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

// Every signal whose default action ends the process, but SIGPIPE (which
// the command ignores: a closed console makes its writes fail instead) and
// SIGKILL (which no process can handle). The real-time signals follow them.
constexpr std::array STOPPED_BY = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,
    SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// The signals a fault of the process itself raises: when the system raised
// one, the instruction that faulted runs again once the handler returns.
bool is_fault(int signal_number) {
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL || signal_number == SIGFPE;
}

template <typename Each>
void for_each_stop_signal(Each each) {
    for (const int signal_number : STOPPED_BY) each(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) each(signal_number);
}

void remove_one(const watched_file& file) {
    if (file.folder >= 0) {
        (void)::unlinkat(static_cast<int>(file.folder), file.name.c_str(), 0);
    } else {
        (void)::unlink(file.name.c_str());
    }
}

// Removes every watched temporary file, then lets the signal do what it
// would have done: end the process (with a core dump where it makes one).
// A fault the system raised is met again on return, now with the default
// action; any other signal is raised again. unlinkat(), sigaction() and
// raise() may be called here.
extern "C" void remove_and_stop(int signal_number, siginfo_t* info, void*) {
    remove_watched_temporaries(remove_one);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal_number, &fallback, nullptr);
    if (is_fault(signal_number) && info != nullptr && info->si_code > 0) return;
    ::raise(signal_number);
}

sigset_t stop_signals() {
    sigset_t set;
    ::sigemptyset(&set);
    for_each_stop_signal([&set](int signal_number) { ::sigaddset(&set, signal_number); });
    return set;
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
    const sigset_t all = stop_signals();
    for_each_stop_signal([&all](int signal_number) {
        struct sigaction now {};
        if (::sigaction(signal_number, nullptr, &now) != 0) return;
        // Only a signal left to its default action: one the process was
        // told to ignore stays ignored, and one that a tool watching the
        // process handles (a sanitizer's fault report) stays with it.
        if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) return;
        struct sigaction remove {};
        remove.sa_sigaction = remove_and_stop;
        remove.sa_flags = SA_SIGINFO;
        remove.sa_mask = all;
        ::sigaction(signal_number, &remove, nullptr);
    });
}

}  // namespace keldrave::platform
