// Checks of the texts the map is written as, for the fuzz target and the
// tests: that a JSON text is strict JSON in strict UTF-8, that a DOT text
// is a sequence of DOT's tokens, and that a text holds no control byte.
#pragma once

#include <string_view>

namespace keldrave::test {

// Valid UTF-8: shortest forms only, no surrogate, nothing past U+10FFFF.
bool is_strict_utf8(std::string_view text);

// One JSON value with blanks around it, as RFC 8259 has it, in strict
// UTF-8, and with every \u escape of a surrogate in a pair.
bool is_strict_json(std::string_view text);

// Whether a text splits into DOT's tokens: names, numbers, quoted strings
// (closed, a backslash escaping the next byte), HTML strings (their angle
// brackets paired), edge operators, punctuation and comments. The bytes of
// a name or a string are not checked: the map writes a program's names with
// the bytes they have.
bool dot_lexes(std::string_view text);

// A byte below 0x20 other than the line break, or 0x7F.
bool has_control_byte(std::string_view text);

}  // namespace keldrave::test
