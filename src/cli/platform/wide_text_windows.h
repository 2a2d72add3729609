// Text at the Windows calls: the command keeps every name and path in
// UTF-8, and Windows takes and gives them in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace keldrave::windows {

// UTF-16 for UTF-8 text; a byte that starts no valid sequence becomes
// U+FFFD.
std::wstring wide_text(std::string_view utf8);

// UTF-8 for UTF-16 text; a lone surrogate becomes U+FFFD.
std::string utf8_text(std::wstring_view wide);

// The path the wide file calls are given for a UTF-8 path as the user
// typed it: unchanged while it is short, and as a full path behind the
// \\?\ prefix once it is as long as the old limit of 260 characters, so
// that deep folders and long names work without the system's long-path
// setting.
std::wstring system_path(std::string_view utf8);

}  // namespace keldrave::windows
