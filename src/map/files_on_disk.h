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
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

class file_locator {
public:
    // `beside_programs`: the files in the folders of the run's inputs;
    // `under_paths`: every file under the run's PATHs, in the run's order.
    // Paths are relative or absolute, with '/' or '\' between folders.
    // They are not copied, and must outlive the locator.
    file_locator(std::span<const std::string> beside_programs, std::span<const std::string> under_paths);

    // The path of the file `name` of `kind` (a name as files_used gives
    // it, which may hold folders), looked for in `folders` (those of the
    // programs that name it, in their order) and then under the PATHs; none
    // when it is absent. The path is one of those given, as given.
    std::optional<std::string_view> find(std::string_view name, file_kind kind,
                                         std::span<const std::string_view> folders) const;

private:
    using name_index = std::vector<std::pair<std::string, std::size_t>>::const_iterator;

    std::string_view path(std::size_t i) const {
        return i < beside_.size() ? std::string_view(beside_[i]) : std::string_view(under_[i - beside_.size()]);
    }
    // The paths whose last part, case-folded, is `file_name`, in order.
    std::pair<name_index, name_index> named(std::string_view file_name) const;

    std::span<const std::string> beside_;
    std::span<const std::string> under_;
    // Each path's last part, case-folded, and the path's number (beside the
    // programs first, then under the PATHs), sorted: the paths of one file
    // name stand together, in the run's order.
    std::vector<std::pair<std::string, std::size_t>> by_file_name_;
};

// The folder of a path: everything before its last '/' or '\'; empty for
// a file of the current folder.
std::string_view folder_of(std::string_view path);

}  // namespace keldrave
