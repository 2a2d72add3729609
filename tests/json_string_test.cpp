// The map's JSON strings: what is escaped, what goes as it is, and what
// replaces the bytes that are no UTF-8, checked byte for byte and read back
// by a strict reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/json_string.h"
#include "support/json_reader.h"

namespace keldrave::test {
namespace {

struct string_case {
    const char* what;
    std::string text;
    std::string json;  // what is written, quotes included
};

void PrintTo(const string_case& c, std::ostream* os) { *os << c.what; }

class json_string : public ::testing::TestWithParam<string_case> {};

TEST_P(json_string, is_written_as_the_rule_says) {
    const string_case& c = GetParam();
    std::string out = "x";
    append_json_string(out, c.text);
    EXPECT_EQ(out, "x" + c.json);
    // Whatever the text held, the string is JSON; a text of well-formed
    // UTF-8 reads back as itself.
    const json_value read = json_value::parse(c.json);
    if (c.json.find("\xEF\xBF\xBD") == std::string::npos) {
        EXPECT_EQ(read.text(), c.text);
    }
}

const std::string FFFD = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    cases, json_string,
    ::testing::Values(
        string_case{"empty", "", "\"\""},
        string_case{"plain characters as they are", "app/MENU.FOX", "\"app/MENU.FOX\""},
        string_case{"quote and backslash escaped", "a\"b\\c", "\"a\\\"b\\\\c\""},
        string_case{"the short escapes", std::string("\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\""},
        string_case{"other control characters as \\u00XX", std::string("\x01\x1f", 2) + std::string(1, '\0'),
                    "\"\\u0001\\u001f\\u0000\""},
        string_case{"DEL is no control character to JSON", "a\x7F", "\"a\x7F\""},
        string_case{"well-formed UTF-8 kept", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80",
                    "\"\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        string_case{"a code page byte replaced", "CONSTRU\xC7\xC3O", "\"CONSTRU" + FFFD + FFFD + "O\""},
        string_case{"a lone continuation byte replaced", "a\x80z", "\"a" + FFFD + "z\""},
        string_case{"an overlong form replaced byte by byte", "\xC0\xAF", "\"" + FFFD + FFFD + "\""},
        string_case{"a sequence cut by a plain byte: one replacement, the byte kept",
                    "\xE2\x82"
                    "A",
                    "\"" + FFFD + "A\""},
        string_case{"a sequence cut by a quote: the quote still escaped", "\xE2\"", "\"" + FFFD + "\\\"\""},
        string_case{"a sequence cut by the end", "ab\xF0\x9F\x98", "\"ab" + FFFD + "\""},
        string_case{"a surrogate replaced", "\xED\xA0\x80", "\"" + FFFD + FFFD + FFFD + "\""},
        string_case{"past U+10FFFF replaced", "\xF4\x90\x80\x80", "\"" + FFFD + FFFD + FFFD + FFFD + "\""},
        string_case{"the highest code point kept", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        string_case{"bytes no sequence begins with", "\xF5\xFF", "\"" + FFFD + FFFD + "\""}));

}  // namespace
}  // namespace keldrave::test
