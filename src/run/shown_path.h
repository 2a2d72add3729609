// A file name as the header comment, the end comment, the console and batch
// lines show it.
#pragma once

#include <string>
#include <string_view>

#include "reader/name.h"

namespace keldrave {

// `path` with each control character written as '?', as names of the
// compiled file are: a line break in a file name would otherwise end the
// header comment and turn the rest of the name into a line of source.
inline std::string shown_path(std::string_view path) {
    std::string text(path);
    for (char& c : text) {
        if (is_control_byte(static_cast<unsigned char>(c))) c = '?';
    }
    return text;
}

}  // namespace keldrave
