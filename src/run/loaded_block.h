// One code block as the walk read it, with the source text that frames it:
// what a decoder needs, on whichever thread it runs.
#pragma once

#include <string>

#include "reader/container_walk.h"

namespace keldrave {

struct loaded_block {
    std::string framing;  // source text in front of the block's lines
    walked_block block;
};

}  // namespace keldrave
