// The text of a map file on its way to its output, through the buffer a
// decoded source goes through: most of what a map writes is a few bytes of
// punctuation, a short name or a number, and it goes out in large writes,
// so that a large map is never held whole.
#pragma once

#include <cstddef>
#include <string_view>

#include "keldrave/keldrave.h"
#include "output/output_buffer.h"

namespace keldrave {

class map_text {
public:
    explicit map_text(output& to) : buffer_(&to) {}

    map_text& operator+=(std::string_view text) {
        write_raw(buffer_, text);
        return *this;
    }
    map_text& operator+=(char c) {
        write_char(buffer_, c);
        return *this;
    }

    // `count` copies of `c`, as std::string::append gives them.
    void append(std::size_t count, char c) {
        for (std::size_t i = 0; i < count; ++i) write_char(buffer_, c);
    }

    // Hands on the rest; false when any write was refused.
    bool finish() {
        flush_output(buffer_);
        return !buffer_.failed;
    }

private:
    output_buffer buffer_;
};

}  // namespace keldrave
