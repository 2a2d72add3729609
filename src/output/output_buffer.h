// The buffer in front of an output. Every character of the source passes
// through it, and it goes to its output in large writes; a call per item
// would cost more than the decoding itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "keldrave/keldrave.h"
#include "output/padded_text.h"
#include "portable/fallbacks.h"

namespace keldrave {

// A quarter of a MiB: under a thousand writes for the largest programs,
// and room in the memory budget for one buffer per worker.
inline constexpr std::size_t OUTPUT_BYTES = std::size_t{1} << 18;

// Bytes of one output buffer's storage: the slack of a padded copy lies
// behind OUTPUT_BYTES.
inline constexpr std::size_t OUTPUT_STORAGE_BYTES = OUTPUT_BYTES + SLACK_BYTES;

// Characters on their way to one output. The buffer itself is not zeroed:
// only what was written is read.
struct output_buffer {
    explicit output_buffer(output* to = nullptr)
        : text(portable::make_array_for_overwrite<char>(OUTPUT_STORAGE_BYTES)), target(to) {}

    std::unique_ptr<char[]> text;
    std::size_t fill = 0;      // characters not yet handed to the output
    output* target = nullptr;  // where they go; none: they are dropped
    bool failed = false;       // a write to the output has failed
};

// Hands the buffered characters to the output.
void flush_output(output_buffer& b);

// Hands a text too long for the buffer straight to the output.
void write_through(output_buffer& b, std::string_view text);

// write_raw for a text that does not fit in what is left of the buffer.
void write_raw_flushing(output_buffer& b, std::string_view text);

// Whether `n` more characters fit in a buffer filled to `fill` before it
// must be handed on.
constexpr bool has_room(std::size_t fill, std::size_t n) { return OUTPUT_BYTES - fill >= n; }
inline bool has_room(const output_buffer& b, std::size_t n) { return has_room(b.fill, n); }

// Makes room for `n` characters, at most OUTPUT_BYTES: hands the buffer on
// when less is left. The room then also has SLACK_BYTES behind it.
inline void reserve(output_buffer& b, std::size_t n) {
    if (!has_room(b, n)) flush_output(b);
}

// Copies n bytes. Most items are a few characters long: they are moved as two
// overlapping words that lie within the text, rather than byte by byte or
// through a library call.
inline void copy_text(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    } else {
        std::memcpy(to, from, n);
    }
}

// Writes text of any length straight to the output, outside the column
// count. It is written for most items of a program: the common case stays
// inline.
[[gnu::always_inline]] inline void write_raw(output_buffer& b, std::string_view text) {
    const std::size_t fill = b.fill;
    if (!has_room(fill, text.size())) [[unlikely]] {
        write_raw_flushing(b, text);
        return;
    }
    copy_text(b.text.get() + fill, text.data(), text.size());
    b.fill = fill + text.size();
}

// Writes a padded text straight to the output, outside the column count.
// Padded texts are short: the buffer always holds one.
inline void write_padded(output_buffer& b, padded_view text) {
    reserve(b, text.size());
    copy_padded(b.text.get() + b.fill, text);
    b.fill += text.size();
}

// Writes one character straight to the output, outside the column count.
inline void write_char(output_buffer& b, char c) {
    reserve(b, 1);
    b.text[b.fill++] = c;
}

}  // namespace keldrave
