// A text as a JSON string (RFC 8259): between quotes, the quote and the
// backslash escaped, control characters escaped, and every byte that is no
// part of well-formed UTF-8 replaced by U+FFFD. Names and paths may hold
// any byte, and the document must stay UTF-8 whatever they hold.
#pragma once

#include <string>
#include <string_view>

namespace keldrave {

// Appends `text` as a JSON string to `out`.
void append_json_string(std::string& out, std::string_view text);

}  // namespace keldrave
