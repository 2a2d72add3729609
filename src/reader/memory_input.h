// An input read whole into memory (memory_input, the bytes held in memory
// as an input, is part of the library interface).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {


// Every byte of an opened input from its start, for the modes that go back
// and forth over a damaged file; nothing when it cannot be positioned or
// there is no memory for it. A read error ends the bytes, as it ends them
// for the classic run.
std::optional<std::vector<std::uint8_t>> read_whole(input& in);

}  // namespace keldrave
