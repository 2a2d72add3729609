#include "map/fact_gatherer.h"

#include <algorithm>

#include "map/record_facts.h"
#include "output/output_buffer.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// Text held before it is handed on in one write, at a record's end.
constexpr std::size_t HELD_BYTES = std::size_t{1} << 18;

}  // namespace

bool fact_gatherer::write(std::string_view bytes) {
    if (failed_) return false;
    held_.append(bytes);
    breaks_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    return true;
}

void fact_gatherer::pass_on() {
    if (!held_.empty() && !failed_ && !source_.write(held_)) failed_ = true;
    held_.clear();
}

bool fact_gatherer::finish() {
    pass_on();
    const bool finished = source_.finish();
    return finished && !failed_;
}

void fact_gatherer::set_procedures(std::span<const name> procedure_names) {
    facts_.procedures.clear();
    for (const name& n : procedure_names) facts_.procedures.emplace_back(name_text(n));
}

void fact_gatherer::decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                                 std::uint32_t block) {
    output_buffer& buffer = d.out.buffer;
    flush_output(buffer);  // the block's framing: its lines come before the first record's
    begin_block(d);
    std::size_t at = 0;
    bool first_line = true;
    while (at < code.size()) {
        if (held_.size() >= HELD_BYTES) pass_on();
        const std::uint64_t breaks_before = breaks_;
        const std::size_t start = held_.size();
        const std::size_t next = decode_record(d, code, at, first_line, names);
        flush_output(buffer);
        const std::string_view text = std::string_view(held_).substr(std::min(start, held_.size()));
        // A line opens with a line break behind the block's first line, and
        // even there when its opcode has no command row; the break belongs
        // to the line before.
        const bool opens_with_break = !text.empty() && text.front() == '\n' && at + 1 < code.size() &&
                                      (!first_line || command_index[code[at + 1]] < 0);
        const record_place place{breaks_before + 1 + (opens_with_break ? 1 : 0), block, text};
        gather_record_facts(code, at, names, place, facts_);
        at = next;
        first_line = false;
    }
}

}  // namespace keldrave
