// Numbers stored low byte first, read from a span at a place the caller
// has checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace keldrave {

constexpr std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

constexpr std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16_at(bytes, at)) | (static_cast<std::uint32_t>(u16_at(bytes, at + 2)) << 16);
}

}  // namespace keldrave
