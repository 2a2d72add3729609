// Blocks decoded side by side on worker threads, their source written in
// block order. The reading stays with the caller, in storage order. Blocks
// go to the workers in runs of consecutive blocks, so that a file of many
// tiny blocks costs one hand-off per run rather than per block; a worker
// that finishes a run before the runs in front of it are out hands its
// text over and goes on with the next one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "run/loaded_block.h"
#include "run/work_pool.h"
#include "keldrave/keldrave.h"
#include "reconstruct/line_decoder.h"
#include "text/converted_output.h"

namespace keldrave {

class block_pipeline {
public:
    // Starts the workers; throws std::system_error when a thread cannot be
    // started and std::bad_alloc without memory for the buffers. With a
    // conversion, each run's text is converted on its worker before it
    // waits for its turn, so that conversions go side by side too.
    block_pipeline(output& source, unsigned workers, const source_conversion* conversion = nullptr);
    ~block_pipeline();
    block_pipeline(const block_pipeline&) = delete;
    block_pipeline& operator=(const block_pipeline&) = delete;

    // Takes the next block in storage order. Once the blocks taken hold
    // RUN_BYTES of code and names they go to a worker as one run; the call waits
    // while too many runs are on their way, so memory stays bounded.
    void add(loaded_block block);

    // With a conversion: the first `count` bytes of the first run are kept
    // as they are but for their line ends. Called before the first block is taken.
    void keep_first(std::size_t count) { first_kept_ = count; }

    // With a conversion: whether a byte the code page leaves undefined was
    // written as U+FFFD. Read once finish() has returned.
    bool replaced() const { return replaced_; }

    // Bytes of code and names from which the blocks taken make a run.
    static constexpr std::size_t RUN_BYTES = std::size_t{32} << 10;

    // Hands over the blocks taken, waits until the source of every block is
    // out, then writes `tail`. False when a write failed.
    bool finish(std::string_view tail);

private:
    struct slot {
        std::vector<loaded_block> run;
        bool done = false;  // decoded; its text waits in `text`
        std::unique_ptr<char[]> text;
        std::size_t fill = 0;
    };
    class ordered_output;

    void submit();
    void decode(std::uint32_t k);
    void wait_turn(std::uint32_t k);
    bool write_out(std::string_view bytes);
    void advance(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<char[]> take_buffer();

    output& source_;
    std::optional<source_conversion> conversion_;
    std::size_t first_kept_ = 0;
    bool replaced_ = false;
    const std::size_t limit_;  // runs on their way at most
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<loaded_block> pending_;  // blocks taken, not yet a run
    std::size_t pending_bytes_ = 0;
    std::uint32_t head_ = 0;  // the run whose text goes out next
    std::uint32_t submitted_ = 0;
    std::atomic<bool> failed_ = false;
    std::vector<slot> slots_;                               // run k in slots_[k % limit_]
    std::vector<std::unique_ptr<block_decoder>> decoders_;  // idle decoders
    std::vector<std::unique_ptr<char[]>> buffers_;          // idle output buffers (with a conversion:
                                                            // for converted text)
    std::vector<std::unique_ptr<char[]>> converting_;       // with a conversion: idle decoders' buffers
                                                            // for their converted text
    work_pool pool_;                                        // last: its threads stop before the rest goes
};

}  // namespace keldrave
