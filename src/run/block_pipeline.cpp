#include "run/block_pipeline.h"

#include <algorithm>
#include <utility>

#include "output/output_buffer.h"
#include "portable/fallbacks.h"

namespace keldrave {

// A decoder's output while it works on run k: its text may go out only
// once every run in front of k is out. With a conversion, the text is
// converted first, on the decoder's thread, in pieces of the decoder's
// buffer.
class block_pipeline::ordered_output final : public output {
public:
    ordered_output(block_pipeline& pipeline, std::uint32_t k, source_conversion* conversion, char* converted)
        : pipeline_(pipeline), k_(k), conversion_(conversion), converted_(converted) {}
    bool write(std::string_view bytes) override {
        if (conversion_ == nullptr) {
            pipeline_.wait_turn(k_);
            return pipeline_.write_out(bytes);
        }
        bool written = true;
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), OUTPUT_BYTES);
            const std::size_t size = conversion_->convert(bytes.substr(0, n), converted_);
            pipeline_.wait_turn(k_);
            written &= pipeline_.write_out(std::string_view(converted_, size));
            bytes.remove_prefix(n);
        }
        return written;
    }

private:
    block_pipeline& pipeline_;
    std::uint32_t k_;
    source_conversion* conversion_;  // none: the text goes out as it is
    char* converted_;                // converted_room(OUTPUT_BYTES) bytes
};

// Every buffer a worker may need is made here, on the caller's thread: a
// worker allocates nothing. A text waits in each slot at most, beside the
// buffer of each decoder.
block_pipeline::block_pipeline(output& source, unsigned workers, const source_conversion* conversion)
    : source_(source), limit_(std::size_t{workers} + 2), slots_(limit_), pool_(workers) {
    if (conversion != nullptr) conversion_ = conversion->elsewhere();
    // A text that waits is converted already: its buffer has room for it.
    const std::size_t waiting_bytes = conversion_ ? converted_room(OUTPUT_BYTES) : OUTPUT_STORAGE_BYTES;
    for (unsigned i = 0; i < workers; ++i) {
        decoders_.push_back(std::make_unique<block_decoder>());
        if (conversion_) converting_.push_back(portable::make_array_for_overwrite<char>(converted_room(OUTPUT_BYTES)));
    }
    for (std::size_t i = 0; i < limit_; ++i) {
        buffers_.push_back(portable::make_array_for_overwrite<char>(waiting_bytes));
    }
}

block_pipeline::~block_pipeline() { pool_.wait(); }

void block_pipeline::add(loaded_block block) {
    pending_bytes_ += block.block.code_present + block.block.names.size() * sizeof(name);
    pending_.push_back(std::move(block));
    if (pending_bytes_ >= RUN_BYTES) submit();
}

void block_pipeline::submit() {
    if (pending_.empty()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return submitted_ - head_ < limit_; });
    const std::uint32_t k = submitted_++;
    slot& s = slots_[k % limit_];
    s = slot{};
    s.run = std::exchange(pending_, {});
    pending_bytes_ = 0;
    lock.unlock();
    pool_.submit([this, k] { decode(k); });
}

void block_pipeline::wait_turn(std::uint32_t k) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, k] { return head_ == k; });
}

// Called by the one thread whose block is at the head, or under the lock.
// The caller's output may throw; on a worker that would end the process,
// so it counts as a write that failed.
bool block_pipeline::write_out(std::string_view bytes) {
    try {
        if (source_.write(bytes)) return true;
    } catch (...) {}
    failed_ = true;
    return false;
}

std::unique_ptr<char[]> block_pipeline::take_buffer() {
    std::unique_ptr<char[]> b = std::move(buffers_.back());
    buffers_.pop_back();
    return b;
}

// The head block is out: the blocks behind it that are already decoded
// go out too, in order.
void block_pipeline::advance(std::unique_lock<std::mutex>&) {
    ++head_;
    for (slot* s = &slots_[head_ % limit_]; head_ < submitted_ && s->done; s = &slots_[head_ % limit_]) {
        if (s->fill > 0) write_out(std::string_view(s->text.get(), s->fill));
        buffers_.push_back(std::move(s->text));
        *s = slot{};
        ++head_;
    }
    changed_.notify_all();
}

void block_pipeline::decode(std::uint32_t k) {
    std::unique_lock lock(mutex_);
    std::unique_ptr<block_decoder> d = std::move(decoders_.back());
    decoders_.pop_back();
    std::unique_ptr<char[]> converted;
    if (conversion_) {
        converted = std::move(converting_.back());
        converting_.pop_back();
    }
    slot& s = slots_[k % limit_];
    std::vector<loaded_block> run = std::move(s.run);
    lock.unlock();

    // The first run begins with the text that is kept as it is.
    std::optional<source_conversion> conversion;
    if (conversion_) {
        conversion = conversion_->elsewhere();
        if (k == 0) conversion->keep_next(first_kept_);
    }
    ordered_output to(*this, k, conversion ? &*conversion : nullptr, converted.get());
    output_buffer& out = d->out.sink.buffer;
    out.target = &to;
    for (const loaded_block& b : run) {
        write_raw(out, b.framing);
        decode_block(*d, b.block.code(), b.block.names);
    }
    run.clear();
    // The rest of the run's text converted here, before its turn.
    std::size_t converted_fill = 0;
    if (conversion) {
        converted_fill = conversion->convert(std::string_view(out.text.get(), out.fill), converted.get());
        out.fill = 0;
    }

    lock.lock();
    if (out.failed) failed_ = true;
    out.failed = false;
    if (conversion && conversion->replaced()) replaced_ = true;
    if (head_ == k) {
        // At the head: straight out (no other thread writes meanwhile).
        lock.unlock();
        if (conversion) {
            if (converted_fill > 0) write_out(std::string_view(converted.get(), converted_fill));
        } else {
            flush_output(out);
        }
        lock.lock();
        if (out.failed) failed_ = true;
        out.failed = false;
        advance(lock);
    } else if (conversion) {
        // Not yet its turn: the converted text waits in the slot, the
        // decoder goes on with a fresh buffer for the next.
        s.text = std::exchange(converted, take_buffer());
        s.fill = converted_fill;
        s.done = true;
    } else {
        // Not yet its turn: the text waits in the slot, the decoder goes on
        // with a fresh buffer.
        s.text = std::exchange(out.text, take_buffer());
        s.fill = std::exchange(out.fill, 0);
        s.done = true;
    }
    out.target = nullptr;
    decoders_.push_back(std::move(d));
    if (conversion_) converting_.push_back(std::move(converted));
}

bool block_pipeline::finish(std::string_view tail) {
    submit();
    pool_.wait();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return head_ == submitted_; });
    if (!tail.empty()) write_out(tail);
    return !failed_;
}

}  // namespace keldrave
