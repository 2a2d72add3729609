/*
 * Hands bytes to another output through a slot for one piece: write() waits until the slot is
 * empty and fills it, relay() empties it on the thread and writes with the lock released, and
 * close() lets the last piece go out before it joins. The mutex guards the slot and its flags, and
 * one condition variable serves both sides. With the thread running, a refusal shows only at a
 * later write() or at close().
 */
#include "cli/relayed_output.h"

#include <new>
#include <system_error>
#include <utility>

namespace keldrave {

relayed_output::relayed_output(output& to) : to_(to) {
    try {
        thread_ = std::thread([this] { relay(); });
    } catch (const std::system_error&) {
        // No thread: write() writes itself.
    }
}

relayed_output::~relayed_output() { (void)close(); }

bool relayed_output::write(std::string_view bytes) {
    if (!thread_.joinable()) {
        if (!refused_ && !to_.write(bytes)) refused_ = true;
        return !refused_;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !has_handed_; });
    if (refused_) return false;
    try {
        handed_.assign(bytes);
    } catch (const std::bad_alloc&) {
        refused_ = true;  // no room to hand the bytes over: the output is incomplete
        return false;
    }
    has_handed_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool relayed_output::close() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    return !refused_;
}

void relayed_output::relay() {
    std::string writing;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return has_handed_ || closing_; });
        if (!has_handed_) return;  // closing, and everything written
        // The swap gives `handed_` the buffer of the piece written before, so its stale bytes stay
        // there and `has_handed_` alone tells whether the slot is full.
        std::swap(writing, handed_);
        has_handed_ = false;
        const bool refused = refused_;  // once refused, nothing more goes out
        lock.unlock();
        changed_.notify_all();
        const bool written = refused || to_.write(writing);
        lock.lock();
        if (!written) refused_ = true;
    }
}

}  // namespace keldrave
