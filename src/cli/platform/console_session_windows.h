// The console as the command needs it on Windows, for the length of a run.
#pragma once

#include <cstdint>

namespace keldrave::windows {

// Puts standard input, output and error in binary mode, so that the
// transcript and a source written to "-" carry exactly the bytes they do
// elsewhere (text mode would write every line break as CR LF and stop
// reading input at a Ctrl-Z byte). On a real console it also switches on
// the escape sequences that clear the screen and redraw batch mode's
// progress line, and shows UTF-8 output as UTF-8, so that names in any
// language come out right. What it changed on the console is put back
// when it ends.
class console_session {
public:
    console_session();
    ~console_session();
    console_session(const console_session&) = delete;
    console_session& operator=(const console_session&) = delete;

private:
    std::uint32_t output_code_page_ = 0;  // 0: left as it was
    struct screen_mode {
        void* handle = nullptr;
        std::uint32_t mode = 0;
        bool changed = false;
    };
    screen_mode output_;
    screen_mode error_;
};

}  // namespace keldrave::windows
