#include "text/converted_output.h"

#include <algorithm>

#include "portable/fallbacks.h"

namespace keldrave {

converted_output::converted_output(output& to, std::optional<code_page> page, bool crlf)
    : to_(to), page_(page ? &utf8_table(*page) : nullptr), crlf_(crlf),
      buffer_(portable::make_array_for_overwrite<char>(converted_room(PIECE_BYTES))) {}

bool converted_output::write_piece(std::string_view bytes, const page_utf8* page) {
    const converted done = convert_text(bytes, page, crlf_, buffer_.get());
    replaced_ |= done.undefined;
    return to_.write(std::string_view(buffer_.get(), done.size));
}

bool converted_output::write(std::string_view bytes) {
    bool written = true;
    while (!bytes.empty()) {
        const bool keep = kept_ > 0;
        const std::size_t n = std::min(bytes.size(), keep ? std::min(kept_, PIECE_BYTES) : PIECE_BYTES);
        written &= write_piece(bytes.substr(0, n), keep ? nullptr : page_);
        if (keep) kept_ -= n;
        bytes.remove_prefix(n);
    }
    return written;
}

}  // namespace keldrave
