/*
 * Converts text between UTF-8 and UTF-16, measuring with one call and filling with a second, and
 * gives long paths their prefixed full form. system_path() builds on wide_text(), so text that
 * cannot be converted comes back from it as an empty path.
 */
#include "cli/platform/wide_text_windows.h"

#include <windows.h>

#include <climits>

namespace keldrave::windows {

namespace {

// Folders created with CreateDirectoryW must leave room for an 8.3 name.
constexpr std::size_t SHORT_PATH_LIMIT = MAX_PATH - 12;

}  // namespace

std::wstring wide_text(std::string_view utf8) {
    // The conversion calls take their lengths as int and fail on a length of 0, so both cases end
    // here.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf8.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

std::string utf8_text(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const int length = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

std::wstring system_path(std::string_view utf8) {
    std::wstring path = wide_text(utf8);
    // The limit is 260 - 12 = 248: a path of 247 units is returned as typed, one of 248 goes on. A
    // path already prefixed must not get a second prefix.
    if (path.size() < SHORT_PATH_LIMIT || path.starts_with(L"\\\\?\\")) return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // The first call counts the terminating null and a successful second one does not, so a result
    // of needed or more means the buffer was too small.
    if (written == 0 || written >= needed) return path;
    full.resize(written);
    // \\server\share\... becomes \\?\UNC\server\share\...; a device path
    // (\\.\...) is left as it is.
    if (full.starts_with(L"\\\\.\\")) return full;
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace keldrave::windows
