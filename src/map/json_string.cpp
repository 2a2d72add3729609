#include "map/json_string.h"

#include <algorithm>

#include <array>
#include <cstddef>
#include <cstdint>

namespace keldrave {

namespace {

// What each byte is outside a multi-byte sequence: a character that stands
// as it is, one that needs an escape, or the lead byte of a sequence of
// 2 to 4 bytes (or none that may lead one).
enum class byte_kind : std::uint8_t { plain, escaped, lead2, lead3, lead4, invalid };

constexpr std::array<byte_kind, 256> BYTE_KINDS = [] {
    std::array<byte_kind, 256> kinds{};
    for (std::size_t b = 0; b < 256; ++b) {
        if (b < 0x20 || b == '"' || b == '\\') {
            kinds[b] = byte_kind::escaped;
        } else if (b < 0x80) {
            kinds[b] = byte_kind::plain;
        } else if (b >= 0xC2 && b <= 0xDF) {
            kinds[b] = byte_kind::lead2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            kinds[b] = byte_kind::lead3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            kinds[b] = byte_kind::lead4;
        } else {
            kinds[b] = byte_kind::invalid;  // a continuation byte alone, C0, C1, F5 to FF
        }
    }
    return kinds;
}();

// The bytes a sequence's second byte may be, by its lead byte: the narrower
// ranges leave out overlong forms, the surrogates and what lies past U+10FFFF.
struct byte_range {
    unsigned char low;
    unsigned char high;
};

constexpr byte_range second_byte_range(unsigned char lead) {
    switch (lead) {
        case 0xE0: return {0xA0, 0xBF};
        case 0xED: return {0x80, 0x9F};
        case 0xF0: return {0x90, 0xBF};
        case 0xF4: return {0x80, 0x8F};
        default: return {0x80, 0xBF};
    }
}

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or 0; `*taken` is then
// how many bytes its ill-formed start holds (the lead byte and the
// continuation bytes that fitted), all replaced by one U+FFFD.
std::size_t sequence_length(std::string_view text, std::size_t at, std::size_t length, std::size_t* taken) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t i = 1;
    for (; i < length && at + i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        const byte_range range = i == 1 ? second_byte_range(lead) : byte_range{0x80, 0xBF};
        if (b < range.low || b > range.high) break;
    }
    if (i == length) return length;
    *taken = i;
    return 0;
}

void append_escape(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    constexpr std::string_view HEX = "0123456789abcdef";
    out += "\\u00";
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain_from = 0;  // the characters from here on go as they are
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        const byte_kind kind = BYTE_KINDS[c];
        if (kind == byte_kind::plain) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        if (kind == byte_kind::lead2 || kind == byte_kind::lead3 || kind == byte_kind::lead4) {
            std::size_t taken = 0;
            length = sequence_length(
                text, at, static_cast<std::size_t>(kind) - static_cast<std::size_t>(byte_kind::lead2) + 2, &taken);
            if (length != 0) {
                at += length;
                continue;
            }
            length = taken;
        }
        out.append(text, plain_from, at - plain_from);
        if (kind == byte_kind::escaped) {
            append_escape(out, c);
            ++at;
        } else {
            // The one place where a byte that is no UTF-8 is dealt with.
            out += REPLACEMENT;
            at += length == 0 ? 1 : length;
        }
        plain_from = at;
    }
    out.append(text, plain_from, text.size() - plain_from);
    out += '"';
}

bool stands_in_json_string(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return BYTE_KINDS[static_cast<unsigned char>(c)] == byte_kind::plain; });
}

bool is_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const byte_kind kind = BYTE_KINDS[static_cast<unsigned char>(text[at])];
        if (kind == byte_kind::plain || kind == byte_kind::escaped) {
            ++at;
            continue;
        }
        if (kind == byte_kind::invalid) return false;
        std::size_t taken = 0;
        const std::size_t length = sequence_length(
            text, at, static_cast<std::size_t>(kind) - static_cast<std::size_t>(byte_kind::lead2) + 2, &taken);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string_view utf8_reading(std::string_view text, code_page page, std::string& scratch) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
    scratch.clear();
    (void)append_utf8(scratch, text, page);  // a byte the page leaves undefined is U+FFFD
    return scratch;
}

void append_json_text(std::string& out, std::string_view text, code_page page) {
    std::string scratch;
    append_json_string(out, utf8_reading(text, page, scratch));
}

void append_json_path(std::string& out, std::string_view path, code_page page) {
    if (is_utf8(path)) {
        append_json_string(out, path);
    } else {
        append_json_text(out, path, page);
    }
}

}  // namespace keldrave
