// What a run tells of the program it decodes, to whoever gathers facts
// from it (the application map): the procedures the directory names, each
// block as it starts, the records its selection picks, and the decoder's
// text on its way to the source. A run given no observer decodes as if
// nothing watched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "reader/name.h"

namespace keldrave {

struct block_decoder;

// Which records an observer is told of, by their opcode: none, every one,
// or those that hold `byte` among the bytes behind their opcode (at any
// place: the byte need not begin an item). The walk keeps where the byte
// next stands in the block, so the block's bytes are searched once, not
// record by record.
enum class record_choice : std::uint8_t { none, every, holding_byte };

struct record_selection {
    std::array<record_choice, 256> by_opcode{};
    std::uint8_t byte = 0;
};

class record_observer {
public:
    virtual ~record_observer() = default;

    // The records it is told of.
    virtual const record_selection& chosen() const = 0;
    // The procedures the directory names, as the source shows them.
    virtual void procedures(std::span<const name> shown) = 0;
    // Block `block` is about to be decoded by `d` from `code`.
    virtual void begin_block(const block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                             std::uint32_t block) = 0;
    // Before the record at `at` and after it, its first line as told.
    virtual void before_record(std::size_t at) = 0;
    virtual void after_record(std::size_t at, bool first_line) = 0;
    // The decoder's text, about to be handed to the source.
    virtual void handing_on(std::string_view text) = 0;
};

}  // namespace keldrave
