// Buffered reading from an input: single bytes for the header and the
// names, runs of bytes for the code, and positioning for the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "keldrave/keldrave.h"

namespace keldrave {

class byte_reader {
public:
    explicit byte_reader(input& in);

    // The next byte, or nothing once the input has no byte left. A read
    // error counts as the end: nothing behind it can be trusted.
    std::optional<std::uint8_t> byte() {
        if (next_ == end_ && !refill()) return std::nullopt;
        ++position_;
        return buffer_[next_++];
    }

    // Reads into.size() bytes; false when the input ends first (the bytes
    // that were there stay in `into`).
    bool bytes(std::span<std::uint8_t> into);

    // Moves to `offset` from the start; false when the input cannot.
    bool seek(std::uint64_t offset);

    // The input's size, or nothing when it cannot be known.
    std::optional<std::uint64_t> size() { return in_.size(); }

    // Offset of the next byte from the start of the input.
    std::uint64_t position() const { return position_; }

private:
    bool refill();

    input& in_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    std::uint64_t position_ = 0;
};

}  // namespace keldrave
