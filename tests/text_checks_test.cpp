// The checks the fuzz target holds the map's texts to: each accepts what its
// reader takes and refuses what would break it.
#include <gtest/gtest.h>

#include <string>

#include "support/text_checks.h"

namespace keldrave::test {
namespace {

TEST(TextChecks, StrictJsonIsToldApartFromAlmostJson) {
    const struct {
        std::string text;
        bool strict;
    } cases[] = {
        {R"({"a": [1, -2.5e3, true, false, null], "b": {"c": "\u00e9\ud83d\ude00\n"}})", true},
        {"\"caf\xC3\xA9\"", true},
        {"[1, 2,]", false},                // a trailing comma
        {"{'a': 1}", false},               // single quotes
        {"\"bad\xFF\"", false},            // not UTF-8
        {"\"\xED\xA0\x80\"", false},       // a surrogate written in UTF-8
        {R"("\ud800")", false},            // an escaped surrogate alone
        {"\"a\x1b\"", false},              // a control byte unescaped
        {"01", false},                     // a leading zero
        {"[1] [2]", false},                // two values
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_strict_json(c.text), c.strict) << c.text;
}

TEST(TextChecks, DotLexesWhenEveryTokenIsWhole) {
    const struct {
        std::string text;
        bool lexes;
    } cases[] = {
        {"digraph \"map\" {\n  // calls\n  n0 [label=\"MAIN\\\"x\" shape=box];\n  n0 -> n1;\n  a -- -1.5\n}\n", true},
        {"#line 1\ngraph { a [label=<<b>x</b>>] /* note */ }\n", true},
        {"digraph { a [label=\"open] }\n", false},  // a quoted string never closed
        {"digraph { a /* open }\n", false},          // a comment never closed
        {"digraph { a\x01 }\n", false},              // a byte of no token
        {"digraph { \"caf\x82\" }\n", true},           // a name's bytes as they are
    };
    for (const auto& c : cases) EXPECT_EQ(dot_lexes(c.text), c.lexes) << c.text;
}

TEST(TextChecks, AControlByteIsAnyButTheLineBreak) {
    EXPECT_FALSE(has_control_byte("two\nlines \xC3\xA9\x82\n"));
    EXPECT_TRUE(has_control_byte("a\tb"));
    EXPECT_TRUE(has_control_byte("a\x7F"));
    EXPECT_TRUE(has_control_byte("a\r\n"));
}

}  // namespace
}  // namespace keldrave::test
