#include "map/files_used.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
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

// A name as written, with the kind of file it names.
struct spelling {
    std::string_view name;
    file_kind kind = file_kind::other;
    bool operator==(const spelling&) const = default;
};

struct spelling_hash {
    std::size_t operator()(const spelling& s) const {
        return std::hash<std::string_view>{}(s.name) * 31 + static_cast<std::size_t>(s.kind);
    }
};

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
    // Each spelling of each kind, as written, and its entry: a spelling met
    // again is neither folded again nor added again to the entry's list.
    std::unordered_map<spelling, std::size_t, spelling_hash> by_spelling;
    for (const file_naming& naming : namings) {
        const auto [spelt, new_spelling] = by_spelling.try_emplace({naming.name, naming.kind}, files.size());
        if (new_spelling) {
            std::string name = folded(naming.name);
            const std::string_view extension = default_extension(naming.kind);
            if (!extension.empty() && name.size() > extension.size() && name.ends_with(extension)) {
                name.resize(name.size() - extension.size());
            }
            const auto [at, added] = by_key.try_emplace(key_of(name, naming.kind), files.size());
            if (added) files.push_back({std::move(name), naming.kind, {}, {}});
            spelt->second = at->second;
            files[at->second].spellings.emplace_back(naming.name);
        }
        std::vector<std::size_t>& used_by = files[spelt->second].used_by;
        if (used_by.empty() || used_by.back() < naming.program) {
            used_by.push_back(naming.program);  // the namings mostly come in the programs' order
            continue;
        }
        const auto program = std::lower_bound(used_by.begin(), used_by.end(), naming.program);
        if (*program != naming.program) used_by.insert(program, naming.program);
    }
    return files;
}

}  // namespace keldrave
