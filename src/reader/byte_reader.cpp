/*
 * Serves bytes from a 64 KiB buffer that each refill overwrites from its start, while position_
 * counts bytes handed out, not bytes fetched.
 */
#include "reader/byte_reader.h"

#include <algorithm>
#include <cstring>

#include "portable/fallbacks.h"

namespace keldrave {

namespace {

constexpr std::size_t BUFFER_BYTES = std::size_t{1} << 16;

}  // namespace

byte_reader::byte_reader(input& in)
    : in_(in), buffer_(portable::make_array_for_overwrite<std::uint8_t>(BUFFER_BYTES)) {}

bool byte_reader::refill() {
    next_ = 0;
    end_ = in_.read(std::span<unsigned char>(buffer_.get(), BUFFER_BYTES));
    return end_ > 0;
}

bool byte_reader::bytes(std::span<std::uint8_t> into) {
    std::size_t done = 0;
    // First what the buffer holds, then large runs straight from the input.
    const std::size_t held = std::min(end_ - next_, into.size());
    if (held > 0) std::memcpy(into.data(), buffer_.get() + next_, held);
    next_ += held;
    done += held;
    // Runs only once the buffer is drained, so order holds: with 10 bytes held and 100 wanted, 90
    // come from here, perhaps over several short reads.
    while (done < into.size()) {
        const std::size_t got = in_.read(into.subspan(done));
        if (got == 0) break;
        done += got;
    }
    position_ += done;
    return done == into.size();
}

bool byte_reader::seek(std::uint64_t offset) {
    // Buffered bytes belong to the old offset and must go; a failed seek leaves position_
    // unchanged.
    next_ = end_ = 0;
    if (!in_.seek(offset)) return false;
    position_ = offset;
    return true;
}

}  // namespace keldrave
