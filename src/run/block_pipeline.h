// Blocks decoded side by side on worker threads, their source written in
// block order. The reading stays with the caller, in storage order; a
// worker that finishes a block before the blocks in front of it are out
// hands its text over and goes on with the next one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "run/loaded_block.h"
#include "run/work_pool.h"
#include "keldrave/keldrave.h"
#include "reconstruct/line_decoder.h"

namespace keldrave {

class block_pipeline {
public:
    block_pipeline(output& source, unsigned workers);
    ~block_pipeline();
    block_pipeline(const block_pipeline&) = delete;
    block_pipeline& operator=(const block_pipeline&) = delete;

    // Decodes the block on a worker. Blocks are submitted in order; the
    // call waits while too many are on their way, so memory stays bounded.
    void submit(std::unique_ptr<loaded_block> block);

    // Waits until the source of every submitted block is out, then writes
    // `tail`. False when a write failed.
    bool finish(std::string_view tail);

private:
    struct slot {
        std::unique_ptr<loaded_block> block;
        bool done = false;                  // decoded; its text waits in `text`
        std::unique_ptr<char[]> text;
        std::size_t fill = 0;
    };
    class ordered_output;

    void decode(std::uint32_t k);
    void wait_turn(std::uint32_t k);
    bool write_out(std::string_view bytes);
    void advance(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<char[]> take_buffer();

    output& source_;
    const std::size_t limit_;  // blocks on their way at most
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t head_ = 0;       // the block whose text goes out next
    std::uint32_t submitted_ = 0;
    std::atomic<bool> failed_ = false;
    std::vector<slot> slots_;      // block k in slots_[k % limit_]
    std::vector<std::unique_ptr<block_decoder>> decoders_;  // idle decoders
    std::vector<std::unique_ptr<char[]>> buffers_;          // idle output buffers
    work_pool pool_;               // last: its threads stop before the rest goes
};

}  // namespace keldrave
