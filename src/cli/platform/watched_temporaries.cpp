#include "cli/platform/watched_temporaries.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "cli/platform/process.h"

namespace keldrave::platform {

namespace {

// A signal handler (or a system's stop callback) takes no argument of the
// command's, so the names of the temporary files it removes are kept here,
// the one place of the command with state of its own at namespace scope. A
// slot holds a pointer to an entry its owner keeps alive while it is
// watched; null is a free slot. Each worker writes one file at a time, and the
// workers are at most the processors.
constexpr std::size_t SLOTS = 1024;
static_assert(std::atomic<const watched_file*>::is_always_lock_free, "read from a signal handler");
constinit std::array<std::atomic<const watched_file*>, SLOTS> watched{};

// What a slot holds once a stop has passed it: neither free nor an entry of
// a file. Only its address is used.
constinit const int STOPPING_MARK = 0;
const watched_file* stopping_slot() { return reinterpret_cast<const watched_file*>(&STOPPING_MARK); }

// Set when a stop begins; the threads creating a watched file, counted
// from before they watch its name until the file exists (or failed to).
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read from a signal handler");
constinit std::atomic<bool> stopping{false};
constinit std::atomic<int> creating{0};

// A thread that meets a stop under way waits here for the process to end,
// touching none of its files: the stop removes them.
[[noreturn]] void wait_for_the_end() {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

void remove_watched_temporaries(void (*remove)(const watched_file& file)) noexcept {
    // No thread begins a creation from here on, and those under way end in
    // a moment (the stop signals are held back from them, so this handler
    // does not run on one of them); then every file that exists is known.
    stopping.store(true);
    while (creating.load() != 0) {
    }
    // Every slot is marked as passed, so that no name can be watched or
    // forgotten behind the stop's back.
    for (std::atomic<const watched_file*>& slot : watched) {
        const watched_file* file = slot.exchange(stopping_slot());
        if (file != nullptr && file != stopping_slot()) remove(*file);
    }
}

bool watch_temporary(const watched_file* file) {
    hold_stops();
    creating.fetch_add(1);
    if (stopping.load()) {
        creating.fetch_sub(1);
        release_stops();
        wait_for_the_end();
    }
    for (std::atomic<const watched_file*>& slot : watched) {
        const watched_file* free = nullptr;
        if (slot.compare_exchange_strong(free, file)) return true;
    }
    end_creation();
    return false;
}

void end_creation() {
    creating.fetch_sub(1);
    release_stops();
}

void forget_temporary(const watched_file* file) {
    for (std::atomic<const watched_file*>& slot : watched) {
        const watched_file* held = file;
        if (slot.compare_exchange_strong(held, nullptr)) return;
    }
    // A stop has taken the entry and may be reading it now.
    wait_for_the_end();
}

}  // namespace keldrave::platform
