// A source on its way to its output with its bytes read in a code page and
// written as UTF-8, or its line ends written as CR LF, or both. A run that
// asks for neither never meets it: its bytes go to the output as they are.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "keldrave/code_page.h"
#include "keldrave/keldrave.h"
#include "text/utf8_text.h"

namespace keldrave {

// The conversion of one stretch of a source, in the pieces it comes in:
// what it turns bytes into, and how many bytes in front are still to be
// kept as they are (file names, which are UTF-8 already: only their line
// ends are converted).
class source_conversion {
public:
    source_conversion(std::optional<code_page> page, bool crlf)
        : page_(page ? &utf8_table(*page) : nullptr), crlf_(crlf) {}

    // Converts `bytes` into `to`, which has converted_room(bytes.size())
    // bytes, and returns how many it wrote.
    std::size_t convert(std::string_view bytes, char* to);

    // The next `count` bytes converted are kept as they are but for their line ends.
    void keep_next(std::size_t count) { kept_ += count; }

    // The same conversion with nothing to keep: for another stretch of the source.
    source_conversion elsewhere() const {
        source_conversion other = *this;
        other.kept_ = 0;
        other.replaced_ = false;
        return other;
    }

    // Whether a byte the code page leaves undefined was written as U+FFFD.
    bool replaced() const { return replaced_; }

private:
    const page_utf8* page_;  // none: the bytes are kept
    bool crlf_;
    std::size_t kept_ = 0;
    bool replaced_ = false;
};

class converted_output final : public output {
public:
    // Throws std::bad_alloc without memory for its buffer.
    converted_output(output& to, std::optional<code_page> page, bool crlf);

    open_refusal open() override { return to_.open(); }
    bool write(std::string_view bytes) override;
    bool finish() override { return to_.finish(); }

    void keep_next(std::size_t count) { conversion_.keep_next(count); }
    bool replaced() const { return conversion_.replaced(); }
    const source_conversion& conversion() const { return conversion_; }
    // The output it writes to.
    output& target() const { return to_; }

    // As large as the decoder's buffer, so that each of its writes stays
    // one write of the output.
    static constexpr std::size_t PIECE_BYTES = std::size_t{1} << 18;

private:
    output& to_;
    source_conversion conversion_;
    std::unique_ptr<char[]> buffer_;  // converted_room(PIECE_BYTES) bytes
};

}  // namespace keldrave
