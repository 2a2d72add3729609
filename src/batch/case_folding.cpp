/*
 * Folds the letter case of a name so that names differing only in case give equal keys. The way is
 * picked once for the whole name: plain ASCII and names that are not valid UTF-8 have just A to Z
 * lowered byte by byte, while the others are decoded, looked up in a sorted table and encoded
 * again, one code point at a time. Nothing is kept between calls.
 */
#include "batch/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "batch/case_folding_table.h"
#include "keldrave/batch_plan.h"

namespace keldrave {

namespace {

// The binary search in folded_code_point needs the rows ascending by from; with one out of place
// it could miss a row silently, so the build stops instead.
static_assert(std::is_sorted(CASE_FOLDING.begin(), CASE_FOLDING.end(),
                             [](const case_fold_row& a, const case_fold_row& b) { return a.from < b.from; }),
              "the folding is looked up by halves");

struct decoded {
    char32_t code_point = 0;
    std::size_t bytes = 0;  // 0: not a valid sequence
};

// The code point at the start of `text`: the shortest form only, no
// surrogate, nothing past U+10FFFF.
decoded decode_utf8(std::string_view text) {
    // char may be signed, so bytes are compared as unsigned. The text must not be empty, since its
    // first byte is read unchecked.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {};
        c = (c << 6) | (byte(i) & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 has the right shape but gives 0, below
    // the least of 0x800 for three bytes.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
    return {c, length};
}

// U+00E9 takes two bytes: 0xC0 | 0x03 gives C3 and 0x80 | 0x29 gives A9.
void append_utf8(char32_t c, std::string& text) {
    const auto put = [&](std::uint32_t bits) { text += static_cast<char>(bits); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0u | (c >> 6)), put(0x80u | (c & 0x3Fu));
    } else if (c < 0x10000) {
        put(0xE0u | (c >> 12)), put(0x80u | ((c >> 6) & 0x3Fu)), put(0x80u | (c & 0x3Fu));
    } else {
        put(0xF0u | (c >> 18)), put(0x80u | ((c >> 12) & 0x3Fu)), put(0x80u | ((c >> 6) & 0x3Fu)),
            put(0x80u | (c & 0x3Fu));
    }
}

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const decoded d = decode_utf8(text.substr(i));
        if (d.bytes == 0) return false;
        i += d.bytes;
    }
    return true;
}

}  // namespace

char32_t folded_code_point(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
    if (c < 0x80) return c;
    const auto row = std::lower_bound(CASE_FOLDING.begin(), CASE_FOLDING.end(), c,
                                      [](const case_fold_row& r, char32_t wanted) { return r.from < wanted; });
    // The search stops at the first row not below c, which may be a later code point's, so only an
    // equal from is a match.
    return row != CASE_FOLDING.end() && row->from == c ? row->to : c;
}

void append_folded_utf8(std::string_view name, std::string& key) {
    for (std::size_t i = 0; i < name.size();) {
        const decoded d = decode_utf8(name.substr(i));
        if (d.bytes == 0) {  // not UTF-8 after all: the byte is kept
            key += name[i++];
            continue;
        }
        append_utf8(folded_code_point(d.code_point), key);
        i += d.bytes;
    }
}

void append_folded_non_utf8(std::string_view name, std::string& key) {
    for (const char c : name) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded_name(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    // Most names are ASCII, which both foldings fold alike.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // An empty name comes here too, as all_of holds for no characters, and gives an empty key.
        append_folded_non_utf8(name, key);
    } else if (is_utf8(name)) {
        append_folded_utf8(name, key);
    } else {
        append_folded_non_utf8(name, key);
    }
    return key;
}

}  // namespace keldrave
