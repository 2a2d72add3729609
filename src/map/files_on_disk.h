// Where a file an application uses is on the disk, found among the paths
// of the run's files as FoxBASE would open it: case-folded, with its
// default extension, first in the folder of each program that names it,
// then anywhere under the run's PATHs in the run's order. It reads no
// disk: the paths are given, so that the browser page finds files as the
// command does.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

class file_locator {
public:
    // `beside_programs`: the files in the folders of the run's inputs;
    // `under_paths`: every file under the run's PATHs, in the run's order.
    // Paths are relative or absolute, with '/' or '\' between folders.
    file_locator(std::span<const std::string> beside_programs, std::span<const std::string> under_paths);

    // The path of the file `name` of `kind` (a name as files_used gives
    // it, which may hold folders), looked for in `folders` (those of the
    // programs that name it, in their order) and then under the PATHs; none
    // when it is absent. The path is one of those given, as given.
    std::optional<std::string_view> find(std::string_view name, file_kind kind,
                                         std::span<const std::string_view> folders) const;

private:
    std::vector<std::string> paths_;  // beside the programs, then under the PATHs
    std::size_t beside_count_ = 0;
    std::unordered_map<std::string, std::size_t> by_path_;                    // a folded path: its first file
    std::unordered_map<std::string, std::vector<std::size_t>> by_file_name_;  // under the PATHs, in order
};

// The folder of a path: everything before its last '/' or '\'; empty for
// a file of the current folder.
std::string_view folder_of(std::string_view path);

}  // namespace keldrave
