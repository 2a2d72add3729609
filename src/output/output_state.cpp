/*
 * Gives the line writer's shared state its starting values: an empty item, column 0, and both
 * expression numbers equal at -1.
 */
#include "output/output_state.h"

namespace keldrave {

std::array<char, WRITE_STRING_SIZE> write_string{};
std::size_t write_string_length = 0;
std::int16_t line_length = 0;
std::int16_t indent_level = 0;
std::int16_t indent_write_level = 0;
std::int16_t current_write = 0;
std::int16_t last_write = WRITE_START;
std::int16_t current_exp = -1;
std::int16_t last_exp = -1;
std::int16_t token_flag = 0;
std::uint16_t command_opcode = 0;

}  // namespace keldrave
