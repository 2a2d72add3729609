#include "map/files_on_disk.h"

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

}  // namespace

std::string_view folder_of(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

file_locator::file_locator(std::span<const std::string> beside_programs, std::span<const std::string> under_paths)
    : beside_count_(beside_programs.size()) {
    paths_.reserve(beside_programs.size() + under_paths.size());
    paths_.insert(paths_.end(), beside_programs.begin(), beside_programs.end());
    paths_.insert(paths_.end(), under_paths.begin(), under_paths.end());
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        std::string path = comparable(paths_[i]);
        if (i >= beside_count_) by_file_name_[std::string(file_name_of(path))].push_back(i);
        by_path_.try_emplace(std::move(path), i);
    }
}

std::optional<std::string_view> file_locator::find(std::string_view name, file_kind kind,
                                                   std::span<const std::string_view> folders) const {
    const std::string file = comparable(opened_name(name, kind));
    if (file.empty()) return std::nullopt;
    if (file[0] != '/' && file.find(':') == std::string::npos) {
        for (const std::string_view folder : folders) {
            std::string path = comparable(folder);
            if (!path.empty() && path.back() != '/') path += '/';
            path += file;
            if (const auto at = by_path_.find(path); at != by_path_.end()) return paths_[at->second];
        }
    }
    // Under the PATHs a name's folders, a drive and a leading '/' left
    // aside, must end the path.
    std::string_view tail = file;
    if (const std::size_t drive = tail.find(':'); drive != std::string_view::npos) tail.remove_prefix(drive + 1);
    while (!tail.empty() && tail[0] == '/') tail.remove_prefix(1);
    const auto candidates = by_file_name_.find(std::string(file_name_of(tail)));
    if (candidates == by_file_name_.end()) return std::nullopt;
    for (const std::size_t i : candidates->second) {
        const std::string path = comparable(paths_[i]);
        if (path == tail || (path.ends_with(tail) && path[path.size() - tail.size() - 1] == '/')) return paths_[i];
    }
    return std::nullopt;
}

}  // namespace keldrave
