// Letter case folded as a file system that ignores it compares names.
#pragma once

#include <string>
#include <string_view>

namespace keldrave {

// The simple case folding of one code point; itself when it has none.
char32_t folded_code_point(char32_t c);

// Appends `name`, valid UTF-8, with every code point folded.
void append_folded_utf8(std::string_view name, std::string& key);

// Appends a name that is not valid UTF-8, and so is in some code page of
// its own, with the letters A to Z folded and every other byte kept.
void append_folded_non_utf8(std::string_view name, std::string& key);

}  // namespace keldrave
