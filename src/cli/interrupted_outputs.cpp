#include "cli/interrupted_outputs.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace keldrave {

namespace {

// A signal handler takes no argument, so the descriptors it cuts are kept
// here, the one place of the command with state of its own at namespace
// scope. A slot holds a descriptor plus one; 0 is a free slot. Batch mode
// writes a source and a transcript per worker, at most 8 workers.
constexpr std::size_t SLOTS = 64;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
constinit std::array<std::atomic<int>, SLOTS> watched{};

constexpr std::array<int, 3> CUT_ON = {SIGINT, SIGTERM, SIGHUP};

// Cuts every watched output at its position, then lets the signal do what
// it would have done: end the process.
extern "C" void cut_and_stop(int signal_number) {
    for (const std::atomic<int>& slot : watched) {
        const int held = slot.load(std::memory_order_acquire);
        if (held <= 0) continue;
        const int fd = held - 1;
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= 0) (void)::ftruncate(fd, end);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void cut_outputs_when_interrupted() {
    for (const int signal_number : CUT_ON) {
        struct sigaction now {};
        if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction cut {};
        cut.sa_handler = cut_and_stop;
        ::sigemptyset(&cut.sa_mask);
        for (const int other : CUT_ON) ::sigaddset(&cut.sa_mask, other);
        ::sigaction(signal_number, &cut, nullptr);
    }
}

bool watch_output(int fd) {
    for (std::atomic<int>& slot : watched) {
        int free = 0;
        if (slot.compare_exchange_strong(free, fd + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

void forget_output(int fd) {
    for (std::atomic<int>& slot : watched) {
        int held = fd + 1;
        if (slot.compare_exchange_strong(held, 0, std::memory_order_acq_rel)) return;
    }
}

}  // namespace keldrave
