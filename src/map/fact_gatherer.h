// Gathers a program's facts while it is decompiled. The gatherer is the
// output the decoder writes to: it decodes each block one record at a
// time, notes where each record's text begins in the decoder's buffer, and
// when a record may hold a fact counts the line breaks written since the
// last count, so it knows the source line where the record's line starts.
// Everything it is handed goes on to the source unchanged. A run that is
// not asked for the facts never meets it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keldrave/keldrave.h"
#include "map/record_facts.h"
#include "reader/name.h"
#include "reconstruct/line_decoder.h"

namespace keldrave {

class fact_gatherer final : public output, private record_observer {
public:
    // Starts `facts` afresh.
    fact_gatherer(output& source, program_facts& facts) : source_(source), facts_(facts) { facts_ = {}; }

    open_refusal open() override { return source_.open(); }
    // The decoder's buffer, or a text too long for it, on its way to the source.
    bool write(std::string_view bytes) override;
    bool finish() override { return source_.finish(); }

    // The procedures the directory names, in block order.
    void set_procedures(std::span<const name> procedure_names);

    // Decodes block `block` as decode_block does, into a decoder whose
    // output is this gatherer, and gathers the facts of its records.
    void decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                      std::uint32_t block);

private:
    void before_record(std::size_t at) override;
    void after_record(std::size_t at, bool first_line) override;
    // Counts the line breaks in front of the current record, those still in
    // `text` (the buffer's characters) from the counted part on.
    void count_before_record(std::string_view text);

    output& source_;
    program_facts& facts_;
    record_scratch scratch_;
    std::uint64_t breaks_ = 0;   // line breaks counted so far
    std::size_t counted_ = 0;    // the buffer's characters before this are counted
    std::size_t record_start_ = 0;  // where the current record's text begins in the buffer
    bool in_record_ = false;
    bool before_counted_ = false;  // the breaks in front of the current record are counted
    std::string handed_on_;      // the current record's text that a write handed on
    std::uint64_t breaks_before_ = 0;  // line breaks before the current record, once counted
    // The block being decoded.
    const output_buffer* buffer_ = nullptr;
    std::span<const std::uint8_t> code_;
    std::span<const name> names_;
    std::uint32_t block_ = 0;
};

}  // namespace keldrave
