#include "map/fact_gatherer.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "output/output_buffer.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// In a word XORed with eight line breaks a byte is zero exactly where a
// break stands, and ((x & 0x7F..) + 0x7F..) | x has the top bit of each
// byte set exactly where the byte is not zero. The result has 1 in each
// byte where a line break stands, 0 in the others.
constexpr std::uint64_t ONES = 0x0101010101010101;

std::uint64_t break_bytes(const char* text) {
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7F;
    constexpr std::uint64_t EIGHT_BREAKS = ONES * static_cast<std::uint8_t>('\n');
    std::uint64_t x = 0;
    std::memcpy(&x, text, sizeof x);
    x ^= EIGHT_BREAKS;
    return (~(((x & LOW_SEVEN) + LOW_SEVEN) | x) >> 7) & ONES;
}

#if defined(__SSE2__)
// The sum of the sixteen byte counts of `counts`.
std::uint64_t sum_of_bytes(__m128i counts) {
    // Two sums of eight bytes, in the low 16 bits of each half.
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums) & 0xFFFF) +
           static_cast<std::uint64_t>(_mm_extract_epi16(sums, 4));
}

// Minus one in each byte of the sixteen at `text` where a line break stands.
__m128i break_marks(const char* text) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), _mm_set1_epi8('\n'));
}
#endif

// The line breaks in `size` characters. Most texts counted are a few
// hundred characters long, so the steps are wide and the end is one word:
// sixty-four characters a step where the processor compares sixteen bytes
// in one instruction, then sixteen, then eight at a time in a 64-bit word,
// and the last few in the word that ends with them, the bytes in front of
// them left out. Counts add up bytewise, so that no byte can carry into the
// next, for at most 255 before they are summed.
std::uint64_t line_breaks(const char* text, std::size_t size) {
    const std::size_t whole_size = size;
    std::uint64_t breaks = 0;
#if defined(__SSE2__)
    constexpr std::size_t WIDE_STEPS_PER_SUM = 63;  // four marks a step
    while (size >= 64) {
        const std::size_t steps = std::min(size / 64, WIDE_STEPS_PER_SUM);
        __m128i counts = _mm_setzero_si128();
        for (std::size_t k = 0; k < steps; ++k, text += 64) {
            const __m128i marks = _mm_add_epi8(_mm_add_epi8(break_marks(text), break_marks(text + 16)),
                                               _mm_add_epi8(break_marks(text + 32), break_marks(text + 48)));
            counts = _mm_sub_epi8(counts, marks);
        }
        breaks += sum_of_bytes(counts);
        size -= steps * 64;
    }
    if (size >= 16) {
        __m128i counts = _mm_setzero_si128();
        for (; size >= 16; size -= 16, text += 16) counts = _mm_sub_epi8(counts, break_marks(text));
        breaks += sum_of_bytes(counts);
    }
#endif
    constexpr std::size_t WORDS_PER_SUM = 255;
    std::size_t words = size / 8;
    while (words > 0) {
        const std::size_t steps = std::min(words, WORDS_PER_SUM);
        std::uint64_t counts = 0;
        for (std::size_t k = 0; k < steps; ++k, text += 8) counts += break_bytes(text);
        // The bytes summed in 16-bit lanes, then the lanes.
        constexpr std::uint64_t EVEN_BYTES = 0x00FF00FF00FF00FF;
        const std::uint64_t lanes = (counts & EVEN_BYTES) + ((counts >> 8) & EVEN_BYTES);
        breaks += (lanes * 0x0001000100010001) >> 48;
        words -= steps;
    }
    const std::size_t rest = size % 8;
    if (rest == 0) return breaks;
    if (whole_size < 8) {
        for (std::size_t i = 0; i < rest; ++i) breaks += text[i] == '\n' ? 1 : 0;
        return breaks;
    }
    // The word that ends with the last `rest` characters: its low bytes
    // are counted already. Its at most eight ones sum in the top byte.
    const std::uint64_t last = break_bytes(text + rest - 8) >> (8 * (8 - rest));
    return breaks + ((last * ONES) >> 56);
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
