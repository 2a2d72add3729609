// The text of a map file on its way to its output: appended to a string
// that goes out in large writes, so that a large map is never held whole
// and a write is not made for every line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "keldrave/keldrave.h"

namespace keldrave {

class map_text {
public:
    explicit map_text(output& to) : to_(to) { text_.reserve(FLUSH_BYTES + FLUSH_BYTES / 4); }

    // What the writer appends to; `pause` hands it on once it is long.
    std::string& text() { return text_; }
    void pause() {
        if (text_.size() >= FLUSH_BYTES) hand_on();
    }
    // Hands on the rest; false when any write was refused.
    bool finish() {
        hand_on();
        return written_;
    }

private:
    static constexpr std::size_t FLUSH_BYTES = std::size_t{1} << 18;

    void hand_on() {
        if (!text_.empty() && !to_.write(text_)) written_ = false;
        text_.clear();
    }

    output& to_;
    std::string text_;
    bool written_ = true;
};

}  // namespace keldrave
