#include "reconstruct/token_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reconstruct/code_stream.h"
#include "reconstruct/fixed_point.h"
#include "vocabulary/tables.h"
#include "portable/fallbacks.h"

namespace keldrave {

namespace {

constexpr std::string_view DIGIT_PAIRS =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits of a value below 65536.
constexpr std::size_t digit_count(unsigned value) {
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
}

// Decimal digits of a 16-bit value, zero-padded on the left to
// display_length, written at `to`: at most 255 characters. The digits are
// put in place from the last one back, two at a time.
std::size_t unsigned_digits(char* to, unsigned value, std::uint8_t display_length) {
    const std::size_t count = digit_count(value);
    const std::size_t zeros = display_length > count ? display_length - count : 0;
    if (zeros != 0) std::memset(to, '0', zeros);
    char* last = to + zeros + count;
    while (value >= 100) {
        last -= 2;
        std::memcpy(last, DIGIT_PAIRS.data() + (value % 100) * 2, 2);
        value /= 100;
    }
    if (value >= 10) {
        std::memcpy(last - 2, DIGIT_PAIRS.data() + value * 2, 2);
    } else {
        last[-1] = static_cast<char>('0' + value);
    }
    return zeros + count;
}

// The digits of unsigned_digits, formatted into write_string.
padded_view unsigned_text(line_writer& o, unsigned value, std::uint8_t display_length) {
    const std::size_t length = unsigned_digits(o.write_string.data(), value, display_length);
    o.write_string[length] = '\0';
    o.write_string_length = length;
    return write_string_text(o);
}

// A double in fixed point, zero-padded on the left to display_length,
// written at `to`, which has room for NUMBER_TEXT_SIZE characters.
std::size_t double_digits(char* to, double value, std::uint8_t display_length, std::uint8_t display_dec) {
    if (!std::isfinite(value)) {
        // Infinities and NaNs are padded with blanks, as the C library does.
        const int length = std::snprintf(to, NUMBER_TEXT_SIZE, "%0*.*f", static_cast<int>(display_length),
                                         static_cast<int>(display_dec), value);
        if (length <= 0) return 0;
        return std::min<std::size_t>(static_cast<std::size_t>(length), NUMBER_TEXT_SIZE - 1);
    }
    std::size_t length = format_fixed(value, display_length, display_dec, std::span<char>(to, NUMBER_TEXT_SIZE));
    // A number stored narrower than its text was written without the zero
    // before its point (.5, -.05): dropping it gives the stored width back.
    const std::size_t zero = to[0] == '-' ? 1 : 0;
    if (length > display_length && length >= zero + 2 && to[zero] == '0' && to[zero + 1] == '.') {
        std::memmove(to + zero, to + zero + 1, length - zero - 1);
        --length;
    }
    return length;
}

// A double in fixed point, formatted into number_text, which is longer
// than the slack.
padded_view double_text(line_writer& o, double value, std::uint8_t display_length, std::uint8_t display_dec) {
    static_assert(NUMBER_TEXT_SIZE >= SLACK_BYTES);
    const std::size_t length = double_digits(o.number_text.data(), value, display_length, display_dec);
    return padded_view::in(o.number_text, 0, length);
}

// The delimiters that a character constant's text holds, as bits; a zero
// byte among its stored bytes is marked beside them.
constexpr unsigned HOLDS_DOUBLE_QUOTE = 1;
constexpr unsigned HOLDS_SINGLE_QUOTE = 2;
constexpr unsigned HOLDS_BRACKET = 4;
[[maybe_unused]] constexpr unsigned HOLDS_ZERO = 8;  // used by the vector search only

// The delimiter pair for each set of delimiters held: the first of "", ''
// and [] that the text does not contain. A text that holds all three kinds
// gets "" and cannot read back as it was: the format stores no escape.
constexpr std::array<std::array<char, 2>, 8> QUOTES = [] {
    std::array<std::array<char, 2>, 8> quotes{};
    for (unsigned held = 0; held < quotes.size(); ++held) {
        if ((held & HOLDS_DOUBLE_QUOTE) == 0 || held == (HOLDS_DOUBLE_QUOTE | HOLDS_SINGLE_QUOTE | HOLDS_BRACKET)) {
            quotes[held] = {'"', '"'};
        } else if ((held & HOLDS_SINGLE_QUOTE) == 0) {
            quotes[held] = {'\'', '\''};
        } else {
            quotes[held] = {'[', ']'};
        }
    }
    return quotes;
}();

// The delimiter that each byte is, as its bit; 0 for any other byte.
constexpr std::array<std::uint8_t, 256> DELIMITER_BITS = [] {
    std::array<std::uint8_t, 256> bits{};
    bits['"'] = HOLDS_DOUBLE_QUOTE;
    bits['\''] = HOLDS_SINGLE_QUOTE;
    bits['['] = HOLDS_BRACKET;
    bits[']'] = HOLDS_BRACKET;
    return bits;
}();

// The text of a character constant: a C text, which ends at its first zero
// byte; its length and the delimiters it holds.
struct constant_text {
    std::size_t length;
    unsigned held;
};

// Copies the `stored` bytes of a character constant at `from` to `to` up to
// the first zero byte, a byte at a time.
constant_text copy_bytewise(char* to, const char* from, std::size_t stored) {
    unsigned held = 0;
    for (std::size_t i = 0; i < stored; ++i) {
        if (from[i] == '\0') return {i, held};
        to[i] = from[i];
        held |= DELIMITER_BITS[static_cast<std::uint8_t>(from[i])];
    }
    return {stored, held};
}

#if defined(__SSE2__)
// The delimiters and zero bytes among the bytes of `v` that `valid` selects,
// bit i for byte i. Most constants hold none, which one test finds.
unsigned held_in(__m128i v, int valid) {
    const __m128i double_quotes = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i single_quotes = _mm_cmpeq_epi8(v, _mm_set1_epi8('\''));
    const __m128i brackets = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('[')), _mm_cmpeq_epi8(v, _mm_set1_epi8(']')));
    const __m128i zeros = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    const __m128i any = _mm_or_si128(_mm_or_si128(double_quotes, single_quotes), _mm_or_si128(brackets, zeros));
    if ((_mm_movemask_epi8(any) & valid) == 0) return 0;
    const auto holds = [valid](__m128i found, unsigned bit) {
        return (_mm_movemask_epi8(found) & valid) != 0 ? bit : 0u;
    };
    return holds(double_quotes, HOLDS_DOUBLE_QUOTE) | holds(single_quotes, HOLDS_SINGLE_QUOTE) |
           holds(brackets, HOLDS_BRACKET) | holds(zeros, HOLDS_ZERO);
}

// Copies `stored` bytes, from one to two words' worth, as a first and a
// last word that overlap, and returns the two words.
template <typename word>
std::pair<word, word> copy_ends(char* to, const char* from, std::size_t stored) {
    word first = 0;
    word last = 0;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&last, from + stored - sizeof last, sizeof last);
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + stored - sizeof last, &last, sizeof last);
    return {first, last};
}

// Copies the `stored` bytes at `from` to `to` and returns what they hold.
// Only bytes of the constant are read, as the constant may end the block:
// from a longer one, pieces of 16 bytes, the last one ending at its end;
// from a shorter one, two overlapping pieces of 8 or 4 bytes, or its first,
// middle and last byte. The pieces cover every byte; a byte read twice
// changes nothing, as only whether each kind occurs is kept.
unsigned copy_pieces(char* to, const char* from, std::size_t stored) {
    if (stored >= 16) {
        unsigned held = 0;
        for (std::size_t at = 0;; at = std::min(at + 16, stored - 16)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
            held |= held_in(v, 0xFFFF);
            if (at + 16 == stored) return held;
        }
    }
    if (stored >= 8) {
        const auto [first, last] = copy_ends<std::uint64_t>(to, from, stored);
        return held_in(_mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)), 0xFFFF);
    }
    if (stored >= 4) {
        const auto [first, last] = copy_ends<std::uint32_t>(to, from, stored);
        return held_in(_mm_set_epi32(0, 0, static_cast<int>(last), static_cast<int>(first)), 0xFF);
    }
    if (stored == 0) return 0;
    const std::size_t middle = stored / 2;
    to[0] = from[0];
    to[middle] = from[middle];
    to[stored - 1] = from[stored - 1];
    const auto byte = [from](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(from[i])); };
    return held_in(_mm_cvtsi32_si128(byte(0) | byte(middle) << 8 | byte(stored - 1) << 16), 0x7);
}
#endif

// Copies the text of a character constant, whose `stored` bytes are at
// `from`, to `to`, which has room for all of them. In one pass over short
// pieces where the target has them; a constant with a zero byte in it, which
// ends there, is copied again a byte at a time.
constant_text copy_constant(char* to, const char* from, std::size_t stored) {
#if defined(__SSE2__)
    const unsigned held = copy_pieces(to, from, stored);
    if ((held & HOLDS_ZERO) == 0) return {stored, held};
#endif
    return copy_bytewise(to, from, stored);
}

// Puts the delimiters around a text copied to `to` + 1 and returns the
// length of the quoted text: at most 255 characters and the two quotes.
std::size_t put_quotes(char* to, constant_text text) {
    const auto [open, close] = QUOTES[text.held];
    to[0] = open;
    to[text.length + 1] = close;
    return text.length + 2;
}

const char* characters_of(const std::uint8_t* token_ptr) { return reinterpret_cast<const char*>(token_ptr + 2); }

// Writes a character constant: quoted from write_string, where it is
// copied, inside an expression and as a FIND line's text with a leading
// blank; bare from the block, where it is stored, anywhere else.
void write_string_constant(line_writer& o, const std::uint8_t* token_ptr) {
    const char* characters = characters_of(token_ptr);
    static_assert(WRITE_STRING_SIZE > 1 + 255 + 1, "room for a constant, its quotes and a zero");
    const constant_text text = copy_constant(o.write_string.data() + 1, characters, token_ptr[1]);
    const bool quoted = o.token_flag || (o.command_opcode == OPCODE_FIND && text.length != 0 && characters[0] == ' ');
    if (!quoted) {
        put_continued(o.sink, std::string_view(characters, text.length));
        return;
    }
    o.write_string_length = put_quotes(o.write_string.data(), text);
    o.write_string[o.write_string_length] = '\0';
    put_continued(o.sink, write_string_text(o));
}

double double_at(const std::uint8_t* p) {
    std::uint64_t bits = 0;  // little-endian IEEE 754
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, sizeof bits);
    } else {
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    }
    return portable::bit_cast<double>(bits);
}

// The text of an item that write_token writes from a padded slot or a
// scratch text: a call name, a number, or a code with a fixed text. A
// formatted text lives in `o`'s write_string or number_text until the next
// item is formatted there.
padded_view padded_token_text(line_writer& o, const std::uint8_t* token_ptr, std::span<const name> names) {
    const std::uint8_t code = token_ptr[0];
    switch (code) {
        case CODE_CALL_NAME:
            set_write_string(o, name_at(names, read_u16(token_ptr + 1)));
            append_write_string(o, '(');
            return write_string_text(o);
        case CODE_BYTE: return unsigned_text(o, token_ptr[2], token_ptr[1]);
        case CODE_WORD: return unsigned_text(o, read_u16(token_ptr + 2), token_ptr[1]);
        case CODE_DOUBLE: return double_text(o, double_at(token_ptr + 3), token_ptr[1], token_ptr[2]);
        default: return fixed_text(code);
    }
}

}  // namespace

std::string_view name_at(std::span<const name> names, std::uint16_t name_sub) {
    if (name_sub >= names.size()) return MISSING_NAME;
    return name_text(names[name_sub]);
}

std::size_t format_byte(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr) {
    return unsigned_digits(to.data(), token_ptr[2], token_ptr[1]);
}

std::size_t format_word(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr) {
    return unsigned_digits(to.data(), read_u16(token_ptr + 2), token_ptr[1]);
}

std::size_t format_double(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr) {
    return double_digits(to.data(), double_at(token_ptr + 3), token_ptr[1], token_ptr[2]);
}

std::size_t format_string(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr) {
    static_assert(OPERAND_TEXT_ROOM > 1 + 255 + 1, "room for a constant and its quotes");
    char* const text = to.data();
    return put_quotes(text, copy_constant(text + 1, characters_of(token_ptr), token_ptr[1]));
}

std::size_t format_operand(std::span<char, OPERAND_TEXT_ROOM> to, const std::uint8_t* token_ptr,
                           std::span<const name> names) {
    char* const text = to.data();
    // Tested in the order of how common each item is in programs, as
    // branches: a jump through a table costs more for so few cases.
    const std::uint8_t code = token_ptr[0];
    if (code == CODE_BYTE) return format_byte(to, token_ptr);
    if (code == CODE_STRING) return format_string(to, token_ptr);
    if (code == CODE_DOUBLE) return format_double(to, token_ptr);
    if (code == CODE_WORD) return format_word(to, token_ptr);
    if (code == CODE_CALL_NAME) {
        const std::string_view called = name_at(names, read_u16(token_ptr + 1));
        std::memcpy(text, called.data(), called.size());
        text[called.size()] = '(';
        return called.size() + 1;
    }
    return 0;
}

// The formatting and the writing are made part of this routine, which is
// called for every item with a text outside an expression. A name and a
// bare character constant are written from where they are stored, in the
// name records and in the block; every other text from a padded slot or a
// scratch text.
[[gnu::flatten]] void write_token(line_writer& o, const std::uint8_t* token_ptr, std::span<const name> names) {
    const std::uint8_t code = token_ptr[0];
    if (!has_token_text(code)) return;  // a code with no text of its own
    o.current_write = write_class::operand;
    write_space(o);
    if (code == CODE_NAME) {
        put_continued(o.sink, name_at(names, read_u16(token_ptr + 1)));
    } else if (code == CODE_STRING) {
        write_string_constant(o, token_ptr);
    } else {
        put_continued(o.sink, padded_token_text(o, token_ptr, names));
    }
}

}  // namespace keldrave
