// The first-match search over a code table: the rule that the code indexes
// in tables.h stand for. The decoders use the indexes; the search is kept
// as their reference, and code_search.cpp checks at compile time that the
// indexes give what it gives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vocabulary/keyword.h"

namespace keldrave {

// Rows of each table that the search looks through: all of them.
inline constexpr std::int16_t COMMAND_ENTRIES = 90;
inline constexpr std::int16_t CLAUSE_TABLE_ENTRIES = 121;
inline constexpr std::int16_t FUNCTION_ENTRIES = 79;
inline constexpr std::int16_t OPERATOR_ENTRIES = 18;

// Index of the first of the first `entries` rows of `table` whose code is
// `search_code`, or -1.
constexpr std::int16_t code_search(std::uint16_t search_code, std::span<const keyword> table, std::int16_t entries) {
    if (entries <= 0) return -1;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(entries), table.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].code == search_code) return static_cast<std::int16_t>(i);
    }
    return -1;
}

}  // namespace keldrave
