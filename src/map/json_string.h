// A text as a JSON string (RFC 8259): between quotes, the quote and the
// backslash escaped, control characters escaped, and every byte that is no
// part of well-formed UTF-8 replaced by U+FFFD. Names and paths may hold
// any byte, and the document must stay UTF-8 whatever they hold.
#pragma once

#include <string>
#include <string_view>

#include "keldrave/code_page.h"

namespace keldrave {

// Appends `text` as a JSON string to `out`.
void append_json_string(std::string& out, std::string_view text);

// Appends a name or text of a program, whose bytes from 0x80 up are
// characters of code page `page`, as a JSON string.
void append_json_text(std::string& out, std::string_view text, code_page page);

// Appends a path as a JSON string: as it stands when it is UTF-8, else read
// in code page `page`, so that two paths never give one string.
void append_json_path(std::string& out, std::string_view path, code_page page);

// Whether `text` stands in a JSON string as it is: printable ASCII with no
// quote and no backslash.
bool stands_in_json_string(std::string_view text);

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

// `text` as UTF-8: itself when it is all ASCII, else read in `page`.
std::string_view utf8_reading(std::string_view text, code_page page, std::string& scratch);

}  // namespace keldrave
