#include "vocabulary/keyword.h"

#include <algorithm>
#include <cstddef>

#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// Whether the index gives, for every code byte, the first row that holds it.
template <std::size_t N>
constexpr bool holds_first_rows(const code_index& index, const std::array<keyword, N>& table) {
    for (std::size_t code = 0; code < index.size(); ++code) {
        std::int16_t first = -1;
        for (std::size_t i = 0; i < N && first < 0; ++i) {
            if (table[i].opcode == code) first = static_cast<std::int16_t>(i);
        }
        if (index[code] != first) return false;
    }
    return true;
}

static_assert(holds_first_rows(command_index, command) && holds_first_rows(modifier_index, modifier) &&
              holds_first_rows(function_index, function) && holds_first_rows(operator_index, operator_table));
// The indexes stand for code_search over the counts the decoders pass.
static_assert(static_cast<std::size_t>(COMMAND_ENTRIES) == command.size() &&
              static_cast<std::size_t>(MODIFIER_ENTRIES) == modifier.size() &&
              static_cast<std::size_t>(FUNCTION_ENTRIES) == function.size() &&
              static_cast<std::size_t>(OPERATOR_ENTRIES) == operator_table.size());
// Repeated clause codes: the first row wins.
static_assert(modifier_index[0x6F] == 25 && modifier_index[0x44] == 1 && modifier_index[0x60] == 74);

}  // namespace

std::int16_t code_search(std::uint16_t search_code, std::span<const keyword> table,
                         std::int16_t entries) {
    if (entries <= 0) return -1;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(entries), table.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].opcode == search_code) return static_cast<std::int16_t>(i);
    }
    return -1;
}

}  // namespace keldrave
