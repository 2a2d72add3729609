/*
 * Defines the line decoder's globals; the block reset leaves do_flag, skip_label_flag, token and
 * tokens as they stand.
 */
#include "reconstruct/decoder_state.h"

#include "output/output_state.h"

namespace keldrave {

std::int16_t do_flag = 0;
std::int16_t skip_label_flag = 0;
std::int16_t indent_change = 0;
std::array<token_element, TOKEN_ELEMENTS> token{};
std::int16_t tokens = 0;

void reset_block_state() {
    indent_level = 0;
    indent_write_level = 0;
    // A change left pending would shift the next block's indentation.
    indent_change = 0;
    last_exp = -1;
    current_exp = -1;
    last_write = WRITE_START;
    current_write = 0;
    line_length = 0;
}

}  // namespace keldrave
