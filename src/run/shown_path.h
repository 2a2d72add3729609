// A file name as the header comment, the end comment, the console and batch
// lines show it.
#pragma once

#include <string>
#include <string_view>

#include "keldrave/keldrave.h"
#include "reader/name.h"

namespace keldrave {

// `path` (a file name or an argument of the command line) with each control
// character written as '?', as names of the compiled file are: a line break
// in a file name would otherwise end the header comment and turn the rest of
// the name into a line of source, and an escape would reach the terminal.
// The C1 controls written in UTF-8 (U+0080 to U+009F, which some terminals
// take as the start of a control sequence) are one '?' each; every other
// byte is kept, 0x80 to 0x9F on their own among them, letters in a DOS code
// page.
inline std::string shown_path(std::string_view path) {
    std::string text;
    text.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte == 0xC2 && i + 1 < path.size()) {
            const auto next = static_cast<unsigned char>(path[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                text += '?';
                ++i;
                continue;
            }
        }
        text += is_control_byte(byte) ? '?' : path[i];
    }
    return text;
}

// A run's options with both file names shown as shown_path gives them: the
// names go onto the console and into the header and end comments. It owns
// the texts that `how` points into, so it is neither copied nor moved.
class shown_options {
public:
    explicit shown_options(const options& given)
        : input_name_(shown_path(given.input_name)), output_name_(shown_path(given.output_name)), how_(given) {
        how_.input_name = input_name_;
        how_.output_name = output_name_;
    }
    shown_options(const shown_options&) = delete;
    shown_options& operator=(const shown_options&) = delete;

    const options& how() const { return how_; }

private:
    std::string input_name_;
    std::string output_name_;
    options how_;
};

}  // namespace keldrave
