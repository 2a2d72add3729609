#include "keldrave/code_page.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/code_page_tables.h"
#include "text/utf8_text.h"

namespace keldrave {

namespace {

constexpr std::array<code_page, CODE_PAGES.size()> KNOWN = [] {
    std::array<code_page, CODE_PAGES.size()> pages{};
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = CODE_PAGES[i].page;
    return pages;
}();

constexpr bool numbers_ascend() {
    for (std::size_t i = 1; i < KNOWN.size(); ++i) {
        if (KNOWN[i - 1] >= KNOWN[i]) return false;
    }
    return true;
}
static_assert(numbers_ascend(), "the rows are in the order of the numbers");

// The row of `page`, or none for a value that is no known page.
const code_page_row* find_row(code_page page) {
    const auto* found = std::lower_bound(CODE_PAGES.begin(), CODE_PAGES.end(), page,
                                         [](const code_page_row& row, code_page p) { return row.page < p; });
    return found != CODE_PAGES.end() && found->page == page ? found : nullptr;
}

}  // namespace

const code_page_row& row_of(code_page page) {
    const code_page_row* row = find_row(page);
    return row != nullptr ? *row : CODE_PAGES.front();
}

const page_utf8& utf8_table(code_page page) {
    return CODE_PAGES_UTF8[static_cast<std::size_t>(&row_of(page) - CODE_PAGES.data())];
}

namespace {

#if defined(__SSE2__)
// Bytes looked at in one step: sixteen where the processor compares them in
// one instruction.
constexpr std::size_t STEP_BYTES = 16;

// Copies the STEP_BYTES at `from` to `to` and returns how many of them, from
// the first, are plain: copied as they stand. A byte from 0x80 up (with a
// page) or a line break (with CR LF) is not.
std::size_t plain_step(const char* from, char* to, bool page, bool crlf) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    unsigned stops = page ? static_cast<unsigned>(_mm_movemask_epi8(v)) : 0u;
    if (crlf) stops |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    return stops == 0 ? STEP_BYTES : static_cast<std::size_t>(std::countr_zero(stops));
}
#else
constexpr std::size_t STEP_BYTES = 8;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;
constexpr std::uint64_t ONES = 0x0101010101010101;

// plain_step in a 64-bit word. A break is found through the bytes of the
// word XORed with eight breaks, which are zero exactly there; a byte may be
// marked that is none (behind a true one, or anywhere on a big-endian
// machine), which costs a step and changes nothing, as such a byte is then
// converted on its own.
std::size_t plain_step(const char* from, char* to, bool page, bool crlf) {
    std::uint64_t w = 0;
    std::memcpy(&w, from, sizeof w);
    std::memcpy(to, &w, sizeof w);
    std::uint64_t stops = page ? w & HIGH_BITS : 0;
    if (crlf) {
        const std::uint64_t x = w ^ (ONES * static_cast<std::uint8_t>('\n'));
        stops |= (x - ONES) & ~x & HIGH_BITS;
    }
    if (stops == 0) return STEP_BYTES;
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(stops)) / 8;
    }
}
#endif

}  // namespace

// Plain bytes go a step at a time, copied whole and advanced past the plain
// bytes the step holds; the bytes that stop a step, a run of them at once
// (a word of a text in Cyrillic, say), and the last few of the text, one
// at a time. Where a step's bytes of the text are left, the target's three
// bytes per byte leave room for the step.
converted convert_text(std::string_view text, const page_utf8* page, bool crlf, char* to) {
    converted done;
    const char* from = text.data();
    const std::size_t n = text.size();
    std::size_t at = 0;
    std::size_t out = 0;
    while (at < n) {
        if (n - at >= STEP_BYTES) {
            const std::size_t plain = plain_step(from + at, to + out, page != nullptr, crlf);
            at += plain;
            out += plain;
            if (plain == STEP_BYTES) continue;
        }
        // The byte that stopped the step, and those like it behind it.
        bool stop = true;
        do {
            const auto c = static_cast<std::uint8_t>(from[at++]);
            if (c >= 0x80 && page != nullptr) {
                const utf8_char& u = (*page)[c - 0x80];
                std::memcpy(to + out, u.bytes.data(), u.bytes.size());
                out += u.size;
                done.undefined |= u.undefined;
            } else if (c == '\n' && crlf) {
                to[out++] = '\r';
                to[out++] = '\n';
            } else {
                to[out++] = static_cast<char>(c);
                stop = false;
            }
        } while (stop && at < n &&
                 ((page != nullptr && static_cast<std::uint8_t>(from[at]) >= 0x80) || (crlf && from[at] == '\n')));
    }
    done.size = out;
    return done;
}

std::span<const code_page> known_code_pages() { return KNOWN; }

std::optional<code_page> code_page_numbered(unsigned number) {
    if (number > 0xFFFF) return std::nullopt;
    const auto page = static_cast<code_page>(number);
    if (find_row(page) == nullptr) return std::nullopt;
    return page;
}

std::string known_code_page_numbers() {
    std::string text;
    for (const code_page page : KNOWN) {
        if (!text.empty()) text += ", ";
        text += std::to_string(static_cast<unsigned>(page));
    }
    return text;
}

std::span<const char32_t, 128> code_page_characters(code_page page) { return row_of(page).characters; }

char32_t code_point(code_page page, std::uint8_t byte) {
    return byte < 0x80 ? char32_t{byte} : code_page_characters(page)[byte - 0x80];
}

bool append_utf8(std::string& to, std::string_view bytes, code_page page) {
    const std::size_t start = to.size();
    to.resize(start + converted_room(bytes.size()));
    const converted done = convert_text(bytes, &utf8_table(page), false, to.data() + start);
    to.resize(start + done.size);
    return !done.undefined;
}

}  // namespace keldrave
