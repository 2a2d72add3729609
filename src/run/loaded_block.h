// One code block as the reader left it, with the source text that frames
// it: what a decoder needs, on whichever thread it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "reader/name.h"

namespace keldrave {

struct loaded_block {
    std::uint32_t index = 0;                // 0 for the main program, k for procedure k
    std::string framing;                    // source text in front of the block's lines
    std::unique_ptr<std::uint8_t[]> code;   // the code bytes as stored
    std::uint16_t code_length = 0;
    std::vector<name> names;

    std::span<const std::uint8_t> code_bytes() const { return {code.get(), code_length}; }
};

}  // namespace keldrave
