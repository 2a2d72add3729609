/*
 * Reads a JSON text into a tree of json_value objects, and looks up, compares and prints such
 * trees. json_value::parse hands the text to a recursive-descent parser whose methods share one
 * cursor, each leaving it just behind what it has read. Input outside the grammar ends in a
 * std::runtime_error that names a byte position, so a caller gets a whole tree or none. Lookup
 * reports a missing member the same way, with the printed value in its message.
 */
#include "support/json_reader.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace keldrave::test {

// Holds a view of the text, not a copy, so the text must outlive the parser. The cursor at_ only
// moves forward and never passes the end of the text; parse_value decides from a single character
// what comes next, so nothing has to be undone.
class json_parser {
public:
    explicit json_parser(std::string_view text) : text_(text) {}

    // Blanks may follow the value, but nothing else: "1 2" fails at byte 2.
    json_value document() {
        json_value value = parse_value();
        skip_blanks();
        if (at_ != text_.size()) fail("text behind the document");
        return value;
    }

private:
    // Reports where the cursor stands, which is one past the offending byte when next() has
    // consumed it: "[1;" fails at byte 3.
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("not JSON at byte " + std::to_string(at_) + ": " + why);
    }
    void skip_blanks() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Throws at the end of the text, so callers can use the character without a check of their
    // own.
    char next() {
        if (at_ >= text_.size()) fail("unexpected end");
        return text_[at_++];
    }
    // A text that ends too early compares unequal and fails too. What follows the word is left to
    // the caller: in "truex" the x is refused by document().
    void expect(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) fail("expected " + std::string(word));
        at_ += word.size();
    }

    // Skips blanks in front of the value but not behind it. Arrays and objects call this method
    // again for their contents, so the call depth grows with the nesting.
    json_value parse_value() {
        skip_blanks();
        json_value v;
        if (at_ >= text_.size()) fail("unexpected end");
        const char c = text_[at_];
        if (c == '{') {
            v.kind_ = json_value::kind::object;
            ++at_;
            skip_blanks();
            // The empty object is handled ahead of the loop, which insists on a name each time
            // round. That is also why {"a":1,} is refused: after the comma a name must follow.
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return v;
            }
            while (true) {
                skip_blanks();
                if (at_ >= text_.size() || text_[at_] != '"') fail("expected a member's name");
                std::string name = parse_string();
                skip_blanks();
                if (next() != ':') fail("expected ':'");
                // Duplicate names are all kept in the order of the text; operator[] then finds the
                // first.
                v.members_.emplace_back(std::move(name), parse_value());
                skip_blanks();
                const char end = next();
                if (end == '}') return v;
                if (end != ',') fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            v.kind_ = json_value::kind::array;
            ++at_;
            skip_blanks();
            // The loop needs a value at once, so [] is handled here. In [1,] the bracket after the
            // comma reaches parse_value, which tries it as a number and fails for want of a digit.
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return v;
            }
            while (true) {
                v.items_.push_back(parse_value());
                skip_blanks();
                const char end = next();
                if (end == ']') return v;
                if (end != ',') fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            v.kind_ = json_value::kind::string;
            v.text_ = parse_string();
            return v;
        }
        if (c == 't' || c == 'f') {
            v.kind_ = json_value::kind::boolean;
            v.boolean_ = c == 't';
            expect(c == 't' ? "true" : "false");
            return v;
        }
        // The value is returned as constructed, so a new json_value has to be of kind null.
        if (c == 'n') {
            expect("null");
            return v;
        }
        // Whatever starts none of the other kinds is tried as a number, so a stray character ends
        // in "expected a digit".
        v.kind_ = json_value::kind::number;
        const std::size_t start = at_;
        if (text_[at_] == '-') ++at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            if (at_ == from) fail("expected a digit");
        };
        // A leading zero stands alone: "01" ends the number after the 0, and the caller refuses
        // the 1.
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else {
            digits();
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            digits();
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            digits();
        }
        // The grammar is checked first because strtod accepts more than JSON does, such as
        // hexadecimal and "inf". The copy gives it the terminating zero that a view lacks.
        v.number_ = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
        return v;
    }

    // Takes exactly four digits in either case, the highest first: 00e9 gives 0xE9.
    unsigned hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = next();
            value <<= 4;
            if (h >= '0' && h <= '9')
                value |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                value |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                value |= static_cast<unsigned>(h - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return value;
    }

    // Spreads the code point over six-bit groups behind a lead byte that tells the length: U+00E9
    // becomes C3 A9.
    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // A string: no raw control character, only the escapes JSON has, and
    // well-formed UTF-8.
    std::string parse_string() {
        ++at_;  // the opening quote
        std::string out;
        while (true) {
            // Unsigned, so that bytes from 0x80 up do not count as negative and fall under the
            // control character check.
            const auto c = static_cast<unsigned char>(next());
            if (c == '"') return out;
            if (c < 0x20) fail("a control character in a string");
            if (c == '\\') {
                const char e = next();
                switch (e) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    case 'u': {
                        unsigned cp = hex4();
                        // Code points past U+FFFF come as two escapes, each half giving ten bits:
                        // D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The second half
                        // must follow directly.
                        if (cp >= 0xD800 && cp < 0xDC00) {
                            expect("\\u");
                            const unsigned low = hex4();
                            if (low < 0xDC00 || low > 0xDFFF) fail("a lone surrogate");
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                            fail("a lone surrogate");
                        }
                        append_utf8(out, cp);
                        break;
                    }
                    default: fail("an unknown escape");
                }
                continue;
            }
            out += static_cast<char>(c);
            if (c < 0x80) continue;
            // A multi-byte sequence: its lead byte and continuation bytes.
            std::size_t more = 0;
            // The bounds for the next continuation byte. Lead bytes C0 and C1 are refused below,
            // since they could only encode ASCII in two bytes.
            unsigned low = 0x80, high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF)
                more = 1;
            else if (c >= 0xE0 && c <= 0xEF)
                more = 2;
            else if (c >= 0xF0 && c <= 0xF4)
                more = 3;
            else
                fail("a byte that is no UTF-8");
            // Four lead bytes narrow the first continuation byte: E0 and F0 to refuse overlong
            // forms, ED to refuse surrogates, F4 to stay within U+10FFFF. ED A0 80 would be U+D800
            // and fails because A0 is above 9F.
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
            for (std::size_t i = 0; i < more; ++i) {
                const auto b = static_cast<unsigned char>(next());
                if (b < low || b > high) fail("a byte that is no UTF-8");
                out += static_cast<char>(b);
                // The narrowed range holds for the first continuation byte only.
                low = 0x80;
                high = 0xBF;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

json_value json_value::parse(std::string_view text) { return json_parser(text).document(); }

// Searches in the order of the text. A value without members, such as a number, throws like an
// object that lacks the name.
const json_value& json_value::operator[](std::string_view name) const {
    for (const auto& [member, value] : members_) {
        if (member == name) return value;
    }
    throw std::runtime_error("no member " + std::string(name) + " in " + dump());
}

bool json_value::operator==(const json_value& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case kind::null: return true;
        case kind::boolean: return boolean_ == other.boolean_;
        // Compares the parsed doubles, so 1, 1.0 and 1e0 are equal.
        case kind::number: return number_ == other.number_;
        case kind::string: return text_ == other.text_;
        case kind::array: return items_ == other.items_;
        case kind::object:
            // Members in any order, as JSON compares objects.
            return members_.size() == other.members_.size() &&
                   std::all_of(members_.begin(), members_.end(), [&](const auto& m) {
                       return std::any_of(other.members_.begin(), other.members_.end(),
                                          [&](const auto& o) { return o.first == m.first && o.second == m.second; });
                   });
    }
    return false;
}

// Writes a compact form for messages: no blanks, and strings and names as they are held, without
// escapes.
std::string json_value::dump() const {
    switch (kind_) {
        case kind::null: return "null";
        case kind::boolean: return boolean_ ? "true" : "false";
        case kind::number: {
            // to_string writes six decimals, whose trailing zeros are cut: 1.500000 becomes 1.5.
            // The point stops the cut, so 100.000000 becomes "100." and then 100.
            std::string n = std::to_string(number_);
            n.erase(n.find_last_not_of('0') + 1);
            if (!n.empty() && n.back() == '.') n.pop_back();
            return n;
        }
        case kind::string: {
            std::string s = "\"";
            s += text_;
            s += '"';
            return s;
        }
        case kind::array: {
            std::string s = "[";
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (i > 0) s += ',';
                s += items_[i].dump();
            }
            return s + "]";
        }
        case kind::object: {
            std::string s = "{";
            for (std::size_t i = 0; i < members_.size(); ++i) {
                if (i > 0) s += ',';
                s += '"';
                s += members_[i].first;
                s += "\":";
                s += members_[i].second.dump();
            }
            return s + "}";
        }
    }
    return "";
}

std::ostream& operator<<(std::ostream& os, const json_value& value) { return os << value.dump(); }

}  // namespace keldrave::test
