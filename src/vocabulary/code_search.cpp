// Compile-time checks that the code indexes stand for code_search: for
// every code byte, each index holds the row the search finds in its table.
#include "vocabulary/code_search.h"

#include <array>
#include <cstddef>

#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// Whether `index` gives, for every code byte, the row that code_search finds
// in the first `entries` rows of `table`.
template <std::size_t N>
constexpr bool stands_for_search(const code_index& index, const std::array<keyword, N>& table, std::int16_t entries) {
    for (std::size_t code = 0; code < index.size(); ++code) {
        if (index[code] != code_search(static_cast<std::uint16_t>(code), table, entries)) return false;
    }
    return true;
}

// The searches cover whole tables.
static_assert(static_cast<std::size_t>(COMMAND_ENTRIES) == command.size() &&
              static_cast<std::size_t>(CLAUSE_TABLE_ENTRIES) == clause_table.size() &&
              static_cast<std::size_t>(FUNCTION_ENTRIES) == function.size() &&
              static_cast<std::size_t>(OPERATOR_ENTRIES) == operator_table.size());
static_assert(stands_for_search(command_index, command, COMMAND_ENTRIES));
static_assert(stands_for_search(clause_table_index, clause_table, CLAUSE_TABLE_ENTRIES));
static_assert(stands_for_search(function_index, function, FUNCTION_ENTRIES));
static_assert(stands_for_search(operator_index, operator_table, OPERATOR_ENTRIES));
// Repeated clause codes: the first row wins.
static_assert(clause_table_index[CLAUSE_TYPE] == 25 && clause_table_index[CLAUSE_INDEX] == 1 &&
              clause_table_index[CLAUSE_SCREEN] == 74);

}  // namespace

}  // namespace keldrave
