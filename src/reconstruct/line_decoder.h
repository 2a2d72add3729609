// The line decoder: walks the line records of one code block and writes a
// source line for each, gathering expressions for the expression rebuilder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "keldrave/keldrave.h"
#include "reader/name.h"
#include "reconstruct/expression_rebuilder.h"
#include "reconstruct/line_state.h"
#include "reconstruct/line_writer.h"
#include "reconstruct/record_observer.h"

namespace keldrave {

// Everything one decode writes with: the output line, the state of the line
// being decoded and the expression being gathered. A decoder serves one
// block at a time; several decoders may work side by side.
struct block_decoder {
    explicit block_decoder(output* to = nullptr) : out(to) {}

    line_writer out;
    line_state line;
    expression_builder expression;
};

// Decodes every line record of a loaded block from the start values of the
// per-block state, into the decoder's output buffer (which it does not
// flush). Reads nothing outside `code`.
void decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names);

// decode_block, telling `observer` of the records it picks.
void decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                  record_observer& observer);

// The same walk one record at a time, for callers that need each record's
// text on its own: begin_block sets the per-block state to its start values,
// then decode_record decodes the record that starts at `at` (the block's
// first when `first_line`) exactly as decode_block would, and returns where
// the next record starts, at or past code.size() when there is none. Reads nothing
// outside `code`.
void begin_block(block_decoder& d);
std::size_t decode_record(block_decoder& d, std::span<const std::uint8_t> code, std::size_t at, bool first_line,
                          std::span<const name> names);

}  // namespace keldrave
