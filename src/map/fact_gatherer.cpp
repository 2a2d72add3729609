#include "map/fact_gatherer.h"

#include <algorithm>
#include <cstring>

#include "output/output_buffer.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// A record's text holds a line break or two in some tens of characters:
// memchr finds each at once.
std::uint64_t line_breaks(const char* text, std::size_t size) {
    std::uint64_t breaks = 0;
    const char* const end = text + size;
    while (text != end) {
        const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        if (found == nullptr) break;
        ++breaks;
        text = static_cast<const char*>(found) + 1;
    }
    return breaks;
}

}  // namespace

bool fact_gatherer::write(std::string_view bytes) {
    // What the buffer held past the counted part is counted now; the buffer
    // starts again from its beginning behind this write.
    const std::size_t counted = std::min(counted_, bytes.size());
    breaks_ += line_breaks(bytes.data() + counted, bytes.size() - counted);
    if (in_record_) handed_on_.append(bytes.substr(std::min(record_start_, bytes.size())));
    counted_ = 0;
    record_start_ = 0;
    return source_.write(bytes);
}

void fact_gatherer::count_buffer(const output_buffer& b) {
    if (b.fill > counted_) breaks_ += line_breaks(b.text.get() + counted_, b.fill - counted_);
    counted_ = b.fill;
}

void fact_gatherer::set_procedures(std::span<const name> procedure_names) {
    facts_.procedures.clear();
    for (const name& n : procedure_names) facts_.procedures.emplace_back(name_text(n));
}

void fact_gatherer::decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                                 std::uint32_t block) {
    buffer_ = &d.out.sink.buffer;
    code_ = code;
    names_ = names;
    block_ = block;
    count_buffer(*buffer_);  // the block's framing: its lines come before the first record's
    keldrave::decode_block(d, code, names, *this);
}

void fact_gatherer::before_record(std::size_t) {
    count_buffer(*buffer_);
    breaks_before_ = breaks_;
    record_start_ = buffer_->fill;
    handed_on_.clear();
    in_record_ = true;
}

void fact_gatherer::after_record(std::size_t at, bool first_line) {
    in_record_ = false;
    // Most records name no file and call nothing: their text is not looked at.
    if (!may_hold_facts(code_, at)) return;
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
