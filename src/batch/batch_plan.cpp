#include "keldrave/batch_plan.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <unordered_map>

#include "batch/case_folding.h"

namespace keldrave {

namespace {

// Whether place `a` comes before place `b`: folder by folder, each pair of
// names in byte order, a folder's name and all below it where the name comes.
bool place_before(std::string_view a, std::string_view b) {
    while (true) {
        const std::size_t a_end = std::min(a.find('/'), a.size());
        const std::size_t b_end = std::min(b.find('/'), b.size());
        const std::string_view a_name = a.substr(0, a_end);
        const std::string_view b_name = b.substr(0, b_end);
        if (a_name != b_name) return a_name < b_name;
        if (a_end == a.size() || b_end == b.size()) return a_end == a.size() && b_end != b.size();
        a.remove_prefix(a_end + 1);
        b.remove_prefix(b_end + 1);
    }
}

// A place's key: each of its names folded, so that two places are one on
// Windows exactly when their keys are equal.
std::string place_key(std::string_view place) {
    std::string key;
    key.reserve(place.size());
    for (std::size_t start = 0; start <= place.size();) {
        const std::size_t end = std::min(place.find('/', start), place.size());
        key += folded_name(place.substr(start, end - start));
        if (end == place.size()) break;
        key += '/';
        start = end + 1;
    }
    return key;
}

// Who keeps an output's name: an input, or the folder it lies in, the
// first `length` bytes of its place.
struct keeper {
    std::size_t input = 0;
    std::size_t length = std::string::npos;  // npos: the input itself
};

// The path of the one that keeps a name: a folder's is the input's own path
// cut where its place is, when the path ends with the place.
std::string keeper_path(std::span<const batch_input> inputs, const keeper& k) {
    const batch_input& in = inputs[k.input];
    if (k.length == std::string::npos) return in.path;
    if (in.path.size() >= in.place.size() && in.path.ends_with(in.place)) {
        return in.path.substr(0, in.path.size() - in.place.size() + k.length);
    }
    return in.place.substr(0, k.length);
}

// Keys looked up by their text, with no string made for a lookup.
struct key_hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
using owners = std::unordered_map<std::string, keeper, key_hash, std::equal_to<>>;

}  // namespace

std::string source_file_name(std::string_view compiled_name) {
    const std::size_t dot = compiled_name.rfind('.');
    if (dot == std::string_view::npos) return std::string(compiled_name) + ".prg";
    const std::string_view extension = compiled_name.substr(dot + 1);
    const bool capitals =
        std::none_of(extension.begin(), extension.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
        std::any_of(extension.begin(), extension.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return std::string(compiled_name.substr(0, dot)) + (capitals ? ".PRG" : ".prg");
}

batch_plan plan_batch(std::span<const batch_input> inputs) {
    std::vector<std::size_t> order(inputs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (inputs[a].operand != inputs[b].operand) return inputs[a].operand < inputs[b].operand;
        return place_before(inputs[a].place, inputs[b].place);
    });

    batch_plan plan;
    plan.files.resize(order.size());
    // Folded output place -> the input path that keeps it. Folders first:
    // a folder keeps its name whatever comes before it, since the outputs
    // below it cannot move.
    owners owner;
    owner.reserve(inputs.size() * 2);
    for (const std::size_t i : order) {
        const batch_input& in = inputs[i];
        // A folder's key is its place's key up to the same '/': no letter
        // folds to one.
        const std::string key = place_key(in.place);
        for (std::size_t slash = in.place.find('/'), in_key = key.find('/'); slash != std::string::npos;
             slash = in.place.find('/', slash + 1), in_key = key.find('/', in_key + 1)) {
            const std::string_view folder = std::string_view(key).substr(0, in_key);
            if (!owner.contains(folder)) owner.emplace(std::string(folder), keeper{i, slash});
        }
        if (in.folder && !in.place.empty()) owner.try_emplace(key, keeper{i});
    }
    // Then each file's first name, in order; the files that find theirs
    // taken are named once every first name is known.
    std::vector<std::size_t> renamed;
    for (std::size_t line = 0; line < order.size(); ++line) {
        const batch_input& in = inputs[order[line]];
        planned_output& out = plan.files[line];
        out.input = order[line];
        if (in.folder) continue;
        const std::size_t slash = in.place.rfind('/');
        const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
        out.output = in.place.substr(0, name_at) + source_file_name(std::string_view(in.place).substr(name_at));
        const auto [kept, fresh] = owner.try_emplace(place_key(out.output), keeper{out.input});
        if (!fresh) {
            out.same_name_as = keeper_path(inputs, kept->second);
            renamed.push_back(line);
        }
    }
    for (const std::size_t line : renamed) {
        planned_output& out = plan.files[line];
        const std::size_t extension = out.output.rfind('.');
        const std::string stem = out.output.substr(0, extension);
        const std::string tail = out.output.substr(extension);
        for (unsigned n = 2;; ++n) {
            std::string candidate = stem + "~" + std::to_string(n) + tail;
            if (owner.try_emplace(place_key(candidate), keeper{out.input}).second) {
                out.output = std::move(candidate);
                break;
            }
        }
    }
    return plan;
}

}  // namespace keldrave
