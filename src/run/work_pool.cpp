#include "run/work_pool.h"

#include <algorithm>
#include <system_error>

namespace keldrave {

// A thread the system refuses (a process limit, no memory for its stack) is
// not an error: the pool goes on with the threads it got. Any other failure
// (no memory for a thread's state) leaves none running behind it: those
// already started are stopped before it is passed on.
work_pool::work_pool(unsigned workers, unsigned startable) {
    const unsigned n = std::min(std::max(workers, 1u), startable);
    try {
        threads_.reserve(n);
        try {
            for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {}
    } catch (...) {
        stop();
        throw;
    }
}

work_pool::~work_pool() { stop(); }

void work_pool::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void work_pool::submit(std::function<void()> task) {
    if (threads_.empty()) {
        // No thread could be started: the task runs here, now.
        task();
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    queued_.notify_one();
}

void work_pool::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

void work_pool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, and nothing left to run
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++running_;
        lock.unlock();
        task();
        lock.lock();
        --running_;
        if (tasks_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace keldrave
