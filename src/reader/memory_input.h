// Bytes held in memory, as an input; and an input read whole into memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

class memory_input final : public input {
public:
    explicit memory_input(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::size_t read(std::span<unsigned char> into) override {
        const std::size_t n = std::min(into.size(), bytes_.size() - position_);
        std::copy_n(bytes_.data() + position_, n, into.data());
        position_ += n;
        return n;
    }
    bool seek(std::uint64_t offset) override {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
        return true;
    }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

// Every byte of an opened input from its start, for the modes that go back
// and forth over a damaged file; nothing when it cannot be positioned or
// there is no memory for it. A read error ends the bytes, as it ends them
// for the classic run.
std::optional<std::vector<std::uint8_t>> read_whole(input& in);

}  // namespace keldrave
