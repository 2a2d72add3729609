#include "map/files_on_disk.h"

#include <algorithm>
#include <utility>

#include "map/files_used.h"
#include "map/map_names.h"

namespace keldrave {

namespace {

// A path as it is compared: case-folded, '/' between its folders, no "."
// folder and no empty one (a leading '/' is kept).
std::string comparable(std::string_view path) {
    std::string text;
    std::size_t i = 0;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) text += '/';
    while (i < path.size()) {
        std::size_t end = path.find_first_of("/\\", i);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(i, end - i);
        if (!part.empty() && part != ".") {
            if (!text.empty() && text.back() != '/') text += '/';
            text += folded(part);
        }
        i = end + 1;
    }
    return text;
}

// A file name as FoxBASE opens it: with the default extension of its kind
// when its last part has none.
std::string opened_name(std::string_view name, file_kind kind) {
    std::string opened(name);
    const std::size_t folder = opened.find_last_of("/\\");
    const std::size_t last = folder == std::string::npos ? 0 : folder + 1;
    if (opened.find('.', last) == std::string::npos) opened += default_extension(kind);
    return opened;
}

std::string_view file_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The last part of a path as comparable() gives it, without making the
// whole comparable path: its last part that is neither empty nor ".".
std::string comparable_file_name(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.find_last_of("/\\", end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") return folded(part);
        if (slash == std::string_view::npos) break;
        end = slash;
    }
    return {};
}

}  // namespace

std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

file_locator::file_locator(std::span<const std::string> beside_programs, std::span<const std::string> under_paths)
    : beside_(beside_programs), under_(under_paths) {
    by_file_name_.reserve(beside_.size() + under_.size());
    for (std::size_t i = 0; i < beside_.size() + under_.size(); ++i)
        by_file_name_.emplace_back(comparable_file_name(path(i)), i);
    std::sort(by_file_name_.begin(), by_file_name_.end());
}

std::pair<file_locator::name_index, file_locator::name_index> file_locator::named(std::string_view file_name) const {
    const auto first = std::partition_point(by_file_name_.begin(), by_file_name_.end(),
                                            [&](const auto& entry) { return entry.first < file_name; });
    const auto last =
        std::partition_point(first, by_file_name_.end(), [&](const auto& entry) { return entry.first == file_name; });
    return {first, last};
}

std::optional<std::string_view> file_locator::find(std::string_view name, file_kind kind,
                                                   std::span<const std::string_view> folders) const {
    const std::string file = comparable(opened_name(name, kind));
    if (file.empty()) return std::nullopt;
    // The paths of the file's name, in the run's order: the one looked for
    // is among them wherever it is.
    const auto [first, last] = named(file_name_of(file));
    if (file[0] != '/' && file.find(':') == std::string::npos) {
        for (const std::string_view folder : folders) {
            std::string wanted = comparable(folder);
            if (!wanted.empty() && wanted.back() != '/') wanted += '/';
            wanted += file;
            for (auto at = first; at != last; ++at) {
                if (comparable(path(at->second)) == wanted) return path(at->second);
            }
        }
    }
    // Under the PATHs a name's folders, a drive and a leading '/' left
    // aside, must end the path.
    std::string_view tail = file;
    if (const std::size_t drive = tail.find(':'); drive != std::string_view::npos) tail.remove_prefix(drive + 1);
    while (!tail.empty() && tail[0] == '/') tail.remove_prefix(1);
    const auto [from, to] =
        file_name_of(tail) == file_name_of(file) ? std::pair(first, last) : named(file_name_of(tail));
    for (auto at = from; at != to; ++at) {
        if (at->second < beside_.size()) continue;
        const std::string found = comparable(path(at->second));
        if (found == tail || (found.ends_with(tail) && found[found.size() - tail.size() - 1] == '/')) {
            return path(at->second);
        }
    }
    return std::nullopt;
}

}  // namespace keldrave
