#include "vocabulary/keyword.h"

#include <algorithm>
#include <cstddef>

namespace keldrave {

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
