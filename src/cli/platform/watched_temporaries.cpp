#include "cli/platform/watched_temporaries.h"

#include <array>
#include <atomic>
#include <cstddef>

#include "cli/platform/process.h"

namespace keldrave::platform {

namespace {

// A signal handler (or a system's stop callback) takes no argument of the
// command's, so the names of the temporary files it removes are kept here,
// the one place of the command with state of its own at namespace scope. A slot holds a pointer to a name its owner keeps
// alive while it is watched; null is a free slot. Each worker writes one
// file at a time, and the workers are at most the processors.
constexpr std::size_t SLOTS = 1024;
static_assert(std::atomic<const char*>::is_always_lock_free, "read from a signal handler");
constinit std::array<std::atomic<const char*>, SLOTS> watched{};

// What a slot holds once a stop has passed it: neither free nor a name.
constexpr char STOPPING = '\0';

}  // namespace

void remove_watched_temporaries(int (*remove)(const char* path)) noexcept {
    // Every slot is marked as passed, so that no worker can watch a new
    // name behind the stop's back, and a worker that created its file just
    // before sees the mark and removes the file itself.
    for (std::atomic<const char*>& slot : watched) {
        const char* name = slot.exchange(&STOPPING);
        if (name != nullptr && name != &STOPPING) (void)remove(name);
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
