#include "map/files_used.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "map/map_names.h"

namespace keldrave {

namespace {

struct kind_extension {
    file_kind kind;
    std::string_view extension;
};

// The extension FoxBASE gives a file of each kind whose name has none.
constexpr std::array<kind_extension, 7> DEFAULT_EXTENSIONS{{
    {file_kind::database, ".dbf"},
    {file_kind::index, ".ndx"},
    {file_kind::format, ".fmt"},
    {file_kind::report, ".frm"},
    {file_kind::label, ".lbl"},
    {file_kind::memory, ".mem"},
    {file_kind::alternate, ".txt"},
}};

// The entry's key: the kind's number, then the folded name.
std::string key_of(const std::string& name, file_kind kind) {
    std::string key(1, static_cast<char>(kind));
    key += name;
    return key;
}

}  // namespace

std::string_view default_extension(file_kind kind) {
    for (const kind_extension& row : DEFAULT_EXTENSIONS) {
        if (row.kind == kind) return row.extension;
    }
    return {};
}

std::vector<used_file> merge_files_used(std::span<const file_naming> namings) {
    std::vector<used_file> files;
    std::unordered_map<std::string, std::size_t> by_key;
    for (const file_naming& naming : namings) {
        std::string name = folded(naming.name);
        const std::string_view extension = default_extension(naming.kind);
        if (!extension.empty() && name.size() > extension.size() && name.ends_with(extension)) {
            name.resize(name.size() - extension.size());
        }
        const auto [at, added] = by_key.try_emplace(key_of(name, naming.kind), files.size());
        if (added) files.push_back({std::move(name), naming.kind, {}, {}});
        used_file& file = files[at->second];
        if (std::find(file.spellings.begin(), file.spellings.end(), naming.name) == file.spellings.end()) {
            file.spellings.emplace_back(naming.name);
        }
        const auto program = std::lower_bound(file.used_by.begin(), file.used_by.end(), naming.program);
        if (program == file.used_by.end() || *program != naming.program) file.used_by.insert(program, naming.program);
    }
    return files;
}

}  // namespace keldrave
