#include "map/fact_gatherer.h"

#include <algorithm>
#include <cstdint>

#include "output/output_buffer.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// The line breaks in `size` characters. They are counted in runs short
// enough for a one-byte count, which the compiler turns into a count of
// many bytes at once; std::count widens each byte's count to 64 bits.
std::uint64_t line_breaks(const char* text, std::size_t size) {
    constexpr std::size_t RUN = 255;
    std::uint64_t breaks = 0;
    while (size > 0) {
        const std::size_t n = std::min(size, RUN);
        std::uint8_t in_run = 0;
        for (std::size_t i = 0; i < n; ++i) in_run = static_cast<std::uint8_t>(in_run + (text[i] == '\n' ? 1 : 0));
        breaks += in_run;
        text += n;
        size -= n;
    }
    return breaks;
}

}  // namespace

void record_fact_gatherer::handing_on(std::string_view bytes) {
    // What the buffer held past the counted part is counted now; the buffer
    // starts again from its beginning behind this write. A record under way
    // has the breaks in front of it counted first, and keeps the text it
    // has written so far.
    if (in_record_) {
        if (!before_counted_) count_before_record(bytes);
        handed_on_.append(bytes.substr(std::min(record_start_, bytes.size())));
    }
    const std::size_t counted = std::min(counted_, bytes.size());
    breaks_ += line_breaks(bytes.data() + counted, bytes.size() - counted);
    counted_ = 0;
    record_start_ = 0;
}

void record_fact_gatherer::count_before_record(std::string_view text) {
    const std::size_t start = std::min(record_start_, text.size());
    const std::size_t counted = std::min(counted_, start);
    breaks_ += line_breaks(text.data() + counted, start - counted);
    counted_ = start;
    breaks_before_ = breaks_;
    before_counted_ = true;
}

void record_fact_gatherer::procedures(std::span<const name> shown) {
    facts_.procedures.clear();
    for (const name& n : shown) facts_.procedures.emplace_back(name_text(n));
}

void record_fact_gatherer::begin_block(const block_decoder& d, std::span<const std::uint8_t> code,
                                       std::span<const name> names, std::uint32_t block) {
    buffer_ = &d.out.sink.buffer;
    code_ = code;
    names_ = names;
    block_ = block;
}

// Called for the records that may hold a fact, out of the decoder's walk:
// the lines are counted only in front of them, over all the text written
// since the last count.
[[gnu::noinline]] void record_fact_gatherer::before_record(std::size_t) {
    record_start_ = buffer_->fill;
    before_counted_ = false;
    in_record_ = true;
    handed_on_.clear();
}

[[gnu::noinline]] void record_fact_gatherer::after_record(std::size_t at, bool first_line) {
    in_record_ = false;
    if (!before_counted_) count_before_record(std::string_view(buffer_->text.get(), buffer_->fill));
    const std::string_view in_buffer(buffer_->text.get() + record_start_, buffer_->fill - record_start_);
    std::string_view text = in_buffer;
    if (!handed_on_.empty()) text = handed_on_.append(in_buffer);
    // A line opens with a line break behind the block's first line, and even
    // there when its opcode has no command row; the break belongs to the
    // line before.
    const bool opens_with_break = !text.empty() && text.front() == '\n' && at + 1 < code_.size() &&
                                  (!first_line || command_index[code_[at + 1]] < 0);
    const record_place place{breaks_before_ + 1 + (opens_with_break ? 1 : 0), block_, text};
    gather_record_facts(code_, at, names_, place, facts_, scratch_);
}

}  // namespace keldrave

namespace keldrave {

fact_gatherer::fact_gatherer(program_facts& facts) : observer_(std::make_unique<record_fact_gatherer>(facts)) {}

fact_gatherer::~fact_gatherer() = default;

}  // namespace keldrave
