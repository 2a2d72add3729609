// A map file as a row of parts, each made on its own: the file is its
// parts written one after another. Most of a map is long lists (programs,
// missing programs, the call tree, the edges) whose ranges need nothing of
// one another, so a caller may make the parts side by side and write them
// in order; the library's writers make them in turn. The bytes are the same.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

struct map_file_parts {
    std::size_t count = 0;
    // Appends the text of part `part` (below `count`) to `text`.
    std::function<void(std::size_t part, std::string& text)> make;
};

// The parts a file's writer cut into `state->parts`, each made by
// `make(*state, part, text)`; the parts hold the state.
template <typename State, typename Part>
map_file_parts parts_of(std::shared_ptr<State> state, void (*make)(const State&, const Part&, std::string&)) {
    const std::size_t count = state->parts.size();
    return {count, [state = std::move(state), make](std::size_t i, std::string& text) {
                make(*state, state->parts[i], text);
            }};
}

// The parts of each file, its long lists cut into about `ranges` ranges
// each. The parts refer to `map`, which must outlive them.
map_file_parts json_parts(const application_map& map, std::size_t ranges);
map_file_parts report_parts(const application_map& map, std::size_t ranges);
map_file_parts dot_parts(const application_map& map, std::size_t ranges);

// The JSON's parts in two rows: the program list, which needs only the
// programs and their calls' targets, and the rest, which needs the map
// whole. json_parts is the two joined.
map_file_parts json_program_parts(const application_map& map, std::size_t ranges);
map_file_parts json_rest_parts(const application_map& map, std::size_t ranges);

// The graph's parts in two rows: the programs' frames, which need only the
// programs, and the rest, which needs the map whole.
map_file_parts dot_program_parts(const application_map& map, std::size_t ranges);
map_file_parts dot_rest_parts(const application_map& map, std::size_t ranges);

// The parts of `rows`, one row after another.
map_file_parts joined_parts(std::vector<map_file_parts> rows);

// How many ranges a file's lists are cut into when its parts are written
// in turn: one part is held at a time, so the map is never held whole.
constexpr std::size_t RANGES_IN_TURN = 64;

// Makes and writes the parts one after another; false when the output
// refused a write.
bool write_parts_in_turn(const map_file_parts& parts, output& to);

// [first, last) ranges that cut `count` items into about `ranges` ranges of
// about the same weight; `weight(i)` is item i's. No range is empty.
using item_range = std::pair<std::size_t, std::size_t>;
std::vector<item_range> weighted_ranges(std::size_t count, std::size_t ranges,
                                        const std::function<std::size_t(std::size_t)>& weight);

// The missing programs cut by their call sites: one missing program may be
// called from thousands of places.
std::vector<item_range> missing_ranges(const application_map& map, std::size_t ranges);

}  // namespace keldrave
