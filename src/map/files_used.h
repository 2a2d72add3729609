// The files an application uses, one entry per file and kind: the names
// its programs write for one file (with or without the default extension,
// in any case) come together, and every spelling is kept.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

// The extension a file of `kind` gets when its name has none: ".dbf",
// ".ndx", ...; empty for a kind that has none.
std::string_view default_extension(file_kind kind);

// A file named by a program, as the program's fact gives it.
struct file_naming {
    std::string_view name;  // as written
    file_kind kind = file_kind::other;
    std::size_t program = 0;
};

struct used_file {
    std::string name;  // case-folded, without its default extension
    file_kind kind = file_kind::other;
    std::vector<std::string> spellings;  // as written, each once, in the order they are first used
    std::vector<std::size_t> used_by;    // programs, each once, in ascending order
};

// The files `namings` name, in the order they are first named.
std::vector<used_file> merge_files_used(std::span<const file_naming> namings);

}  // namespace keldrave
