/*
 * Each check makes one forward pass over the text and gives a yes or no, with no message and no
 * position. The UTF-8 and JSON checks share one sequence decoder, so a string inside JSON is held
 * to the same byte rules as a whole text. The JSON side is a recursive descent in which value()
 * picks a reader by the first byte, items() calls value() again for what is nested, and all of
 * them advance one shared position. The DOT side is a flat loop that recognises tokens and leaves
 * their order unchecked.
 */
#include "support/text_checks.h"

#include <cstddef>
#include <cstdint>

namespace keldrave::test {

namespace {

// The length of the UTF-8 sequence at `at`, 0 when there is none.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // Reads a byte without a bounds test, so callers must pass a position inside the text.
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;  // the bounds of the second byte
    // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes; they end
    // in the refusal below, as a stray continuation byte does.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte alone settles the range: E0 A0 80 is U+0800, the first value that needs
        // three bytes, and ED 9F BF is U+D7FF, the last before the surrogates.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // In the same way F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test must come first, since it keeps the reads of the second byte and those in
    // the loop below inside the text.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    }
    return length;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A recursive reader of one JSON value; `at` moves past what it reads.
struct json_reader {
    std::string_view text;
    std::size_t at = 0;

    // Bounds the recursion, so that deep nesting is refused before it can exhaust the stack. The
    // outermost value has depth 0: a number inside 200 arrays passes, inside 201 it fails.
    static constexpr int MOST_DEPTH = 200;

    bool more() const { return at < text.size(); }
    char here() const { return text[at]; }

    void blanks() {
        while (more() && (here() == ' ' || here() == '\t' || here() == '\n' || here() == '\r')) ++at;
    }

    bool word(std::string_view w) {
        if (text.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }

    // Four hex digits as a number, or 0x110000 when one is missing. That value lies above every
    // range string() accepts, so a failure needs no separate flag.
    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i, ++at) {
            if (!more() || !is_hex(here())) return 0x110000;
            const char c = here();
            // Setting bit 0x20 turns a capital into its small letter: 'F' becomes 'f', which gives
            // 5 + 10 = 15.
            value = value * 16 + static_cast<unsigned>(is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return value;
    }

    bool string() {
        if (!more() || here() != '"') return false;
        ++at;
        while (more()) {
            const auto c = static_cast<std::uint8_t>(here());
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20) return false;
            if (c != '\\') {
                const std::size_t length = utf8_length(text, at);
                if (length == 0) return false;
                at += length;
                continue;
            }
            ++at;
            if (!more()) return false;
            const char escape = here();
            ++at;
            if (escape == 'u') {
                const unsigned unit = hex4();
                if (unit > 0xFFFF || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (!word("\\u")) return false;
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool number() {
        if (more() && here() == '-') ++at;
        if (!more() || !is_digit(here())) return false;
        // A zero ends the integer part. In "01" the 1 is left unread, and the caller refuses it as
        // neither a separator nor the end.
        if (here() == '0') {
            ++at;
        } else {
            while (more() && is_digit(here())) ++at;
        }
        if (more() && here() == '.') {
            ++at;
            if (!more() || !is_digit(here())) return false;
            while (more() && is_digit(here())) ++at;
        }
        if (more() && (here() == 'e' || here() == 'E')) {
            ++at;
            if (more() && (here() == '+' || here() == '-')) ++at;
            if (!more() || !is_digit(here())) return false;
            while (more() && is_digit(here())) ++at;
        }
        return true;
    }

    // The members or elements of an object or array, up to `close`.
    bool items(char close, bool members, int depth) {
        // Entered with the position on the opening bracket.
        ++at;
        blanks();
        if (more() && here() == close) {
            ++at;
            return true;
        }
        while (true) {
            blanks();
            if (members) {
                if (!string()) return false;
                blanks();
                if (!more() || here() != ':') return false;
                ++at;
            }
            if (!value(depth + 1)) return false;
            blanks();
            if (!more()) return false;
            if (here() == close) {
                ++at;
                return true;
            }
            if (here() != ',') return false;
            // No closing bracket is looked for after a comma, so in "[1, 2,]" the next value()
            // meets ']' and fails.
            ++at;
        }
    }

    bool value(int depth) {
        blanks();
        if (!more() || depth > MOST_DEPTH) return false;
        switch (here()) {
            case '{': return items('}', true, depth);
            case '[': return items(']', false, depth);
            case '"': return string();
            case 't': return word("true");
            case 'f': return word("false");
            case 'n': return word("null");
            // Also takes bytes that start no value; number() refuses them for want of a digit.
            default: return number();
        }
    }
};

bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<std::uint8_t>(c) >= 0x80;
}

}  // namespace

bool is_strict_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

bool is_strict_json(std::string_view text) {
    json_reader reader{text};
    if (!reader.value(0)) return false;
    reader.blanks();
    // Anything left after the value, such as a second one, makes the text fail.
    return !reader.more();
}

bool dot_lexes(std::string_view text) {
    std::size_t i = 0;
    const auto starts = [&](std::string_view w) { return text.substr(i, w.size()) == w; };
    bool line_start = true;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            line_start = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Blanks leave the flag set, so an indented '#' still opens a preprocessor line; after any
        // token on the line it is refused.
        const bool at_line_start = line_start;
        line_start = false;
        if (at_line_start && c == '#') {  // a preprocessor line
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (starts("//")) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (starts("/*")) {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else if (starts("->") || starts("--")) {
            // Tested before numbers, which also start with '-': "a -- -1.5" gives an edge operator
            // and then a number.
            i += 2;
        } else if (std::string_view("{}[];=,:").find(c) != std::string_view::npos) {
            ++i;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == '\\') {
                    // Steps over the escaped byte, so that \" does not close the string.
                    ++i;
                    if (i >= text.size()) return false;
                } else if (text[i] == '"') {
                    ++i;
                    break;
                }
            }
        } else if (c == '<') {
            // The first pass counts the opening bracket itself. For <<b>x</b>> the depth runs 1,
            // 2, 1, 2, 1, 0, and the token ends at 0.
            int open = 0;
            for (;; ++i) {
                if (i >= text.size()) return false;
                if (text[i] == '<') ++open;
                if (text[i] == '>' && --open == 0) {
                    ++i;
                    break;
                }
            }
        } else if (is_name_byte(c)) {
            while (i < text.size() && (is_name_byte(text[i]) || is_digit(text[i]))) ++i;
        } else if (is_digit(c) || c == '-' || c == '.') {
            if (c == '-') ++i;
            const std::size_t digits = i;
            while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) ++i;
            // Refuses a '-' with no digit or point behind it.
            if (i == digits) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool has_control_byte(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
        // without the cast.
        const auto byte = static_cast<std::uint8_t>(c);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace keldrave::test
