// The facts of one line record: the calls it makes, the files it names and
// the targets it names by a macro or an expression. They are read from the
// record's items as the decoder sees them, and from a macro line's stored
// text, which is read for the same commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "keldrave/keldrave.h"
#include "reader/name.h"

namespace keldrave {

// Where the record's line stands in the source, and the text the decoder
// wrote for it (a dynamic target of a compiled line is shown by that text).
struct record_place {
    std::uint64_t line = 0;
    std::uint32_t block = 0;
    std::string_view text;
};

// Adds the facts of the record that starts at `at` in `code`. Reads nothing
// outside `code`.
void gather_record_facts(std::span<const std::uint8_t> code, std::size_t at, std::span<const name> names,
                         const record_place& place, program_facts& facts);

}  // namespace keldrave
