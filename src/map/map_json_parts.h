// keldrave-map.json as a row of parts written one after the other. The
// objects of the program list and of the missing list are most of the
// document and need nothing of one another, so a caller may make ranges of
// them side by side and write the parts in order: the bytes are those of
// write_map_json, which writes the same row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

enum class json_part_kind : std::uint8_t {
    head,      // up to the program list's opening
    programs,  // the objects of programs first to last (not included)
    middle,    // the program list's close up to the missing list's opening
    missing,   // the objects of missing programs first to last
    rest,      // the missing list's close to the document's end
};

struct json_part {
    json_part_kind kind = json_part_kind::head;
    std::size_t first = 0;
    std::size_t last = 0;
};

// The parts of the document in order, the programs in up to
// `programs_parts` ranges and the missing programs in up to
// `missing_parts`, ranges of about the same size.
std::vector<json_part> map_json_parts(const application_map& map, std::size_t programs_parts,
                                      std::size_t missing_parts);

// Writes one part; false when the output refused a write.
bool write_map_json_part(const application_map& map, const json_part& part, output& to);

}  // namespace keldrave
