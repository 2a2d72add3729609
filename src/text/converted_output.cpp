#include "text/converted_output.h"

#include <algorithm>

#include "portable/fallbacks.h"

namespace keldrave {

std::size_t source_conversion::convert(std::string_view bytes, char* to) {
    std::size_t written = 0;
    if (kept_ > 0) {
        const std::size_t n = std::min(kept_, bytes.size());
        written = convert_text(bytes.substr(0, n), nullptr, crlf_, to).size;
        kept_ -= n;
        bytes.remove_prefix(n);
    }
    const converted done = convert_text(bytes, page_, crlf_, to + written);
    replaced_ |= done.undefined;
    return written + done.size;
}

converted_output::converted_output(output& to, std::optional<code_page> page, bool crlf)
    : to_(to),
      conversion_(page, crlf),
      buffer_(portable::make_array_for_overwrite<char>(converted_room(PIECE_BYTES))) {}

bool converted_output::write(std::string_view bytes) {
    bool written = true;
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), PIECE_BYTES);
        const std::size_t size = conversion_.convert(bytes.substr(0, n), buffer_.get());
        written &= to_.write(std::string_view(buffer_.get(), size));
        bytes.remove_prefix(n);
    }
    return written;
}

}  // namespace keldrave
