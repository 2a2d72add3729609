// The state of the line being decoded that lasts beyond one item: the
// flags its opcode sets and the indentation of the block's control
// structures.
#pragma once

#include <cstdint>

namespace keldrave {

struct line_state {
    bool do_flag = false;            // on a DO line
    bool skip_label_flag = false;    // while set, CODE_WORD items outside an expression are labels
    std::int16_t indent_level = 0;   // nesting level in force for the coming line
    std::int16_t indent_change = 0;  // added to indent_level when the record ends
};

// Sets the per-block part to its start values, before a block's first line.
inline void reset_line_state(line_state& s) {
    s.indent_level = 0;
    s.indent_change = 0;
}

}  // namespace keldrave
