// Texts that may be read past their end: a short text in a slot of fixed
// size, and a view of such a text, which alone is copied in one fixed-size
// move.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace keldrave {

// The slack of a padded copy: a text of at most this many characters is
// moved as one piece of exactly this many. Every padded text may be read
// this far from its start, and every place a padded text is copied to has
// this many bytes of room from where it goes.
inline constexpr std::size_t SLACK_BYTES = 16;

// A short fixed text in a slot that may be read whole.
struct padded_text {
    std::array<char, SLACK_BYTES> text{};
    std::uint8_t size = 0;
};

constexpr padded_text pad(std::string_view word) {
    padded_text t;
    for (const char c : word) t.text[t.size++] = c;
    return t;
}

inline constexpr padded_text NO_TEXT{};

// A text that may be read SLACK_BYTES from its start whatever its size: a
// padded slot, or a text in a store that keeps that much behind each of
// its texts. Only such a text is copied in one fixed-size move.
class padded_view {
public:
    constexpr padded_view() : padded_view(NO_TEXT) {}
    constexpr padded_view(const padded_text& slot) : data_(slot.text.data()), size_(slot.size) {}

    // The first `size` characters at `offset` of `store`, which holds
    // SLACK_BYTES from `offset` on whatever `size` is.
    static constexpr padded_view in(std::span<const char> store, std::size_t offset, std::size_t size) {
        assert(offset + (size > SLACK_BYTES ? size : SLACK_BYTES) <= store.size());
        return padded_view(store.data() + offset, size);
    }

    // A padded view rebuilt from the characters and the size of one that a
    // compact record kept apart; nothing else may be passed.
    struct kept_apart {};
    constexpr padded_view(kept_apart, const char* data, std::size_t size) : data_(data), size_(size) {}

    constexpr const char* data() const { return data_; }
    constexpr std::size_t size() const { return size_; }
    constexpr std::string_view text() const { return {data_, size_}; }

private:
    constexpr padded_view(const char* data, std::size_t size) : data_(data), size_(size) {}
    const char* data_;
    std::size_t size_;
};

// Copies a padded text to `to`, which has room for it and SLACK_BYTES
// from its start: a short one in one move of SLACK_BYTES.
inline void copy_padded(char* to, padded_view text) {
    if (text.size() <= SLACK_BYTES) {
        std::memcpy(to, text.data(), SLACK_BYTES);
    } else {
        std::memcpy(to, text.data(), text.size());
    }
}

}  // namespace keldrave
