// Gathers a program's facts while it is decompiled: the run's observer.
// It notes where each record's text begins in the decoder's buffer, and
// when a record may hold a fact counts the line breaks written since the
// last count, so it knows the source line where the record's line starts.
// A run that is not asked for the facts never meets it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keldrave/keldrave.h"
#include "map/record_facts.h"
#include "reader/name.h"
#include "reconstruct/line_decoder.h"
#include "reconstruct/record_observer.h"

namespace keldrave {

class record_fact_gatherer final : public record_observer {
public:
    // Starts `facts` afresh.
    explicit record_fact_gatherer(program_facts& facts) : facts_(facts) { facts_ = {}; }

    const record_selection& chosen() const override { return FACT_RECORDS; }
    void procedures(std::span<const name> shown) override;
    void begin_block(const block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                     std::uint32_t block) override;
    void before_record(std::size_t at) override;
    void after_record(std::size_t at, bool first_line) override;
    // The decoder's buffer, or a text too long for it, on its way to the source.
    void handing_on(std::string_view bytes) override;

private:
    // Counts the line breaks in front of the current record, those still in
    // `text` (the buffer's characters) from the counted part on.
    void count_before_record(std::string_view text);

    program_facts& facts_;
    record_scratch scratch_;
    std::uint64_t breaks_ = 0;      // line breaks counted so far
    std::size_t counted_ = 0;       // the buffer's characters before this are counted
    std::size_t record_start_ = 0;  // where the current record's text begins in the buffer
    bool in_record_ = false;
    bool before_counted_ = false;      // the breaks in front of the current record are counted
    std::string handed_on_;            // the current record's text that a write handed on
    std::uint64_t breaks_before_ = 0;  // line breaks before the current record, once counted
    // The block being decoded.
    const output_buffer* buffer_ = nullptr;
    std::span<const std::uint8_t> code_;
    std::span<const name> names_;
    std::uint32_t block_ = 0;
};

}  // namespace keldrave
