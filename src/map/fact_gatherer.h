// Gathers a program's facts while it is decompiled. The gatherer stands
// between the decoder and the source's output: it decodes each block one
// record at a time, sees the text of every record as it passes and so
// knows the source line where each record's line starts. A run that is
// not asked for the facts never meets it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keldrave/keldrave.h"
#include "reader/name.h"
#include "reconstruct/line_decoder.h"

namespace keldrave {

class fact_gatherer final : public output {
public:
    // Starts `facts` afresh.
    fact_gatherer(output& source, program_facts& facts) : source_(source), facts_(facts) { facts_ = {}; }

    open_refusal open() override { return source_.open(); }
    bool write(std::string_view bytes) override;
    // Hands what is held to the source, then finishes it.
    bool finish() override;

    // The procedures the directory names, in block order.
    void set_procedures(std::span<const name> procedure_names);

    // Decodes block `block` as decode_block does, into a decoder whose
    // output is this gatherer, and gathers the facts of its records.
    void decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                      std::uint32_t block);

private:
    // Hands the held text to the source.
    void pass_on();

    output& source_;
    program_facts& facts_;
    std::string held_;         // text not yet handed to the source
    std::uint64_t breaks_ = 0;  // line breaks written so far
    bool failed_ = false;
};

}  // namespace keldrave
