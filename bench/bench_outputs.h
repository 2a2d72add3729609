// Outputs for the in-process benchmarks: one that drops what it is given,
// one that counts it, as a file would take it, piece by piece.
#pragma once

#include <cstddef>
#include <string_view>

#include "keldrave/keldrave.h"

namespace keldrave::bench {

class discard final : public output {
public:
    bool write(std::string_view) override { return true; }
};

class counter final : public output {
public:
    bool write(std::string_view text) override {
        bytes += text.size();
        return true;
    }
    std::size_t bytes = 0;
};

}  // namespace keldrave::bench
