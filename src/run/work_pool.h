// Worker threads that run submitted tasks, for decodes side by side: the
// blocks of one file, or the files of a batch.
#pragma once

#include <climits>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace keldrave {

class work_pool {
public:
    // Starts `workers` threads (at least one), or as many as the system
    // allows, and at most `startable` (which tests use to stand for a
    // system that refuses threads). Without any thread, submit() runs each
    // task on the calling thread before it returns. Throws std::bad_alloc,
    // with no thread left running, when there is no memory for a thread.
    explicit work_pool(unsigned workers, unsigned startable = UINT_MAX);
    // Runs what is queued to its end, then stops the threads.
    ~work_pool();
    work_pool(const work_pool&) = delete;
    work_pool& operator=(const work_pool&) = delete;

    // Queues a task; some worker runs it. Tasks must not throw.
    void submit(std::function<void()> task);

    // Waits until every task submitted so far has run.
    void wait();

    // The threads that were started; 0 when tasks run on the caller.
    unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

private:
    void work();
    void stop();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace keldrave
