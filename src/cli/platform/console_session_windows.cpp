/*
 * Switches the standard streams to binary and a console to escape sequences and UTF-8, for as long
 * as the object lives. The constructor records an old value only after a change succeeded, and the
 * destructor puts back only what was recorded; binary mode stays.
 */
#include "cli/platform/console_session_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace keldrave::windows {

namespace {

// Escape sequences on a console screen, where the console can do them;
// false when the stream is no console.
bool enable_escape_sequences(DWORD which, void*& handle, std::uint32_t& old_mode, bool& changed) {
    HANDLE screen = GetStdHandle(which);
    DWORD mode = 0;
    if (screen == INVALID_HANDLE_VALUE || screen == nullptr || !GetConsoleMode(screen, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    // A console that refuses the mode is still a console, so true lets the caller set its code
    // page.
    if (!SetConsoleMode(screen, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return true;
    handle = screen;
    old_mode = mode;
    changed = true;
    return true;
}

}  // namespace

console_session::console_session() {
    for (std::FILE* stream : {stdin, stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
    }
    const bool output_console =
        enable_escape_sequences(STD_OUTPUT_HANDLE, output_.handle, output_.mode, output_.changed);
    // When both streams share one screen, this finds the mode already on and records nothing, so
    // output_ alone restores it.
    const bool error_console = enable_escape_sequences(STD_ERROR_HANDLE, error_.handle, error_.mode, error_.changed);
    if (output_console || error_console) {
        const UINT old_page = GetConsoleOutputCP();
        if (old_page != 0 && old_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) output_code_page_ = old_page;
    }
}

console_session::~console_session() {
    // Buffered text must go out before the code page and modes it was written for are undone.
    std::fflush(stdout);
    std::fflush(stderr);
    if (output_code_page_ != 0) SetConsoleOutputCP(output_code_page_);
    for (const screen_mode* screen : {&output_, &error_}) {
        if (screen->changed) SetConsoleMode(static_cast<HANDLE>(screen->handle), screen->mode);
    }
}

}  // namespace keldrave::windows
