/*
 * Runs a file's parts through one reused buffer, chains several rows of parts into one, and cuts
 * long lists into contiguous ranges of similar weight for those parts to cover.
 */
#include "map/map_parts.h"

#include <algorithm>
#include <memory>

namespace keldrave {

bool write_parts_in_turn(const map_file_parts& parts, output& to) {
    bool written = true;
    std::string text;
    for (std::size_t i = 0; i < parts.count; ++i) {
        text.clear();
        parts.make(i, text);
        // A refused write does not end the loop: later parts are still made and offered, and only
        // the result remembers it.
        if (!text.empty() && !to.write(text)) written = false;
    }
    return written;
}

map_file_parts joined_parts(std::vector<map_file_parts> rows) {
    std::size_t count = 0;
    for (const map_file_parts& row : rows) count += row.count;
    // Copies of the returned function share this one vector of rows.
    auto all = std::make_shared<const std::vector<map_file_parts>>(std::move(rows));
    return {count, [all](std::size_t part, std::string& text) {
                for (const map_file_parts& row : *all) {
                    if (part < row.count) {
                        row.make(part, text);
                        return;
                    }
                    // With rows of 3 and 2 parts, part 4 becomes part 1 of the second row.
                    part -= row.count;
                }
            }};
}

std::vector<item_range> weighted_ranges(std::size_t count, std::size_t ranges,
                                        const std::function<std::size_t(std::size_t)>& weight) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += weight(i) + 1;
    // Weights 0, 0, 4, 0 in 2 ranges: total 8, threshold 5, giving [0, 3) and [3, 4). Rounding up
    // keeps the count within `ranges`, or one when that is 0.
    const std::size_t per_range = total / std::max<std::size_t>(ranges, 1) + 1;
    std::vector<item_range> cut;
    std::size_t first = 0;
    std::size_t in_range = 0;
    for (std::size_t i = 0; i < count; ++i) {
        in_range += weight(i) + 1;
        if (in_range >= per_range || i + 1 == count) {
            cut.emplace_back(first, i + 1);
            first = i + 1;
            in_range = 0;
        }
    }
    return cut;
}

std::vector<item_range> missing_ranges(const application_map& map, std::size_t ranges) {
    return weighted_ranges(map.missing.size(), ranges,
                           [&](std::size_t m) { return map.missing[m].called_from.size(); });
}

}  // namespace keldrave
