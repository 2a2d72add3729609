// The buffer in front of the output stream. Every character of the source
// passes through write_raw or write_char into one program-wide buffer, which
// goes to the stream in large writes; a library call per item would cost more
// than the decoding itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace keldrave {

inline constexpr std::size_t OUTPUT_BYTES = std::size_t{1} << 16;

// Bytes that may be read from the start of a padded text, however short it
// is: a move of that many bytes copies it, and the buffer's tail has room
// for the rest of such a move.
inline constexpr std::size_t PADDED_BYTES = 16;

// A short fixed text in a slot that may be read whole.
struct padded_text {
    std::array<char, PADDED_BYTES> text{};
    std::uint8_t size = 0;
};

constexpr padded_text pad(std::string_view word) {
    padded_text t;
    for (const char c : word) t.text[t.size++] = c;
    return t;
}

inline std::string_view view(const padded_text& t) { return {t.text.data(), t.size}; }

extern std::array<char, OUTPUT_BYTES + PADDED_BYTES> output_text;  // characters not yet handed to the stream
extern std::size_t output_fill;                      // how many of them there are
extern std::FILE* output_target;                     // the stream they belong to

// Hands the buffered characters to their stream and makes `out` the stream
// of the coming ones. Whoever writes to a stream other than through
// write_raw, reads it back or closes it calls this first.
void flush_output(std::FILE* out);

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

// Writes text straight to the output, outside the column count.
inline void write_raw(std::FILE* out, std::string_view text) {
    if (out != output_target || OUTPUT_BYTES - output_fill < text.size()) {
        flush_output(out);
        if (text.size() > OUTPUT_BYTES) {
            std::fwrite(text.data(), 1, text.size(), out);
            return;
        }
    }
    copy_text(output_text.data() + output_fill, text.data(), text.size());
    output_fill += text.size();
}

// Writes a padded text straight to the output, outside the column count,
// to the stream that the last write went to. Padded texts are short: the
// buffer always holds one.
inline void write_padded(std::string_view text) {
    if (OUTPUT_BYTES - output_fill < text.size()) flush_output(output_target);
    char* to = output_text.data() + output_fill;
    if (text.size() <= PADDED_BYTES) {
        std::memcpy(to, text.data(), PADDED_BYTES);
    } else {
        std::memcpy(to, text.data(), text.size());
    }
    output_fill += text.size();
}

// Writes one character straight to the output, outside the column count.
inline void write_char(std::FILE* out, char c) {
    if (out != output_target || output_fill == OUTPUT_BYTES) flush_output(out);
    output_text[output_fill++] = c;
}

}  // namespace keldrave
