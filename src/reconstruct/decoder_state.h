// Program-wide state of the line decoder. The driver resets the per-block
// part (with the output writer's) before each block; the rest is set at the
// start of every line.
#pragma once

#include <array>
#include <cstdint>

#include "reconstruct/code_stream.h"

namespace keldrave {

extern std::int16_t do_flag;          // 1 on a DO line
extern std::int16_t skip_label_flag;  // while 1, CODE_WORD items outside an expression are labels
extern std::int16_t indent_change;    // added to indent_level when the record ends

extern std::array<token_element, TOKEN_ELEMENTS> token;  // the gathered expression
extern std::int16_t tokens;                              // elements gathered so far

// Sets the per-block state of the decoder and the output writer to its
// start values; called by the driver right before a block is decoded.
void reset_block_state();

}  // namespace keldrave
