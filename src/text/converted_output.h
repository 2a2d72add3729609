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

class converted_output final : public output {
public:
    // Throws std::bad_alloc without memory for its buffer.
    converted_output(output& to, std::optional<code_page> page, bool crlf);

    open_refusal open() override { return to_.open(); }
    bool write(std::string_view bytes) override;
    bool finish() override { return to_.finish(); }

    // The next `count` bytes written are file names and the text around
    // them, already UTF-8: only their line ends are converted.
    void keep_next(std::size_t count) { kept_ += count; }

    // Whether a byte the code page leaves undefined was written as U+FFFD.
    bool replaced() const { return replaced_; }

private:
    // Converts and writes a piece of at most PIECE_BYTES.
    bool write_piece(std::string_view bytes, const page_utf8* page);

    // As large as the decoder's buffer, so that each of its writes stays
    // one write of the output.
    static constexpr std::size_t PIECE_BYTES = std::size_t{1} << 18;

    output& to_;
    const page_utf8* page_;  // none: the bytes are kept
    bool crlf_;
    std::unique_ptr<char[]> buffer_;  // converted_room(PIECE_BYTES) bytes
    std::size_t kept_ = 0;
    bool replaced_ = false;
};

}  // namespace keldrave
