// The batch plan: the order of a batch run's lines, each output's name, and
// the names that would be one on Windows; the case folding behind it; and
// the texts of the run's lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/case_folding.h"
#include "keldrave/batch_plan.h"

namespace keldrave::test {
namespace {

// The expected form of one planned file, with the input given by its path instead of its index, so
// a row reads without counting through the inputs.
struct planned_line {
    std::string input;         // the input's path
    std::string output;        // its output's place, empty for a folder
    // Empty when the output keeps its first name. It can also be a folder that is no input itself:
    // d/A.PRG holds the name against d/A.FOX only because d/A.PRG/B.FOX puts its output there.
    std::string same_name_as;  // the input that keeps its first name
};

// The lines stand in the order the plan must give, which often differs from the order of the
// inputs.
struct plan_case {
    const char* behaviour;
    std::vector<batch_input> inputs;
    std::vector<planned_line> lines;
};

// Makes an input that is a file; a folder's line is written out in the table with true as its last
// member. Inputs left at operand 0 belong together, so their order comes from their paths alone.
batch_input file(std::string path, std::string place, std::size_t operand = 0) {
    return {std::move(path), std::move(place), operand, false};
}

// Paths are ordered part by part, not as whole strings. As bytes, '-' (2D) and '.' (2E) come
// before '/' (2F), which would put A/x.fox last; compared by parts, "A" is the shortest and comes
// first, then "A-b.fox", then "A.FOX". The order decides who keeps a name: M (4D) sorts before m
// (6D), so MENU.FOX keeps it and menu.fox gets ~2. A number is passed over when its folded name is
// taken: a~2.prg meets A~2.PRG, so a.fox becomes a~3.prg.
const plan_case PLAN_CASES[] = {
    {"names that differ in the case of A to Z collide, the later gets ~2",
     {file("in/MENU.FOX", "MENU.FOX"), file("in/menu.fox", "menu.fox")},
     {{"in/MENU.FOX", "MENU.PRG", ""}, {"in/menu.fox", "menu~2.prg", "in/MENU.FOX"}}},
    {"names that differ in the case of a letter beyond ASCII collide",
     {file("in/\xC3\xA9.fox", "\xC3\xA9.fox"), file("in/\xC3\x89.FOX", "\xC3\x89.FOX")},
     {{"in/\xC3\x89.FOX", "\xC3\x89.PRG", ""}, {"in/\xC3\xA9.fox", "\xC3\xA9~2.prg", "in/\xC3\x89.FOX"}}},
    {"the Kelvin sign folds to k, and both final and capital sigma to sigma",
     {file("a/\xE2\x84\xAA.fox", "\xE2\x84\xAA.fox"), file("b/k.fox", "k.fox", 1),
      file("c/\xCF\x82.fox", "\xCF\x82.fox", 2), file("d/\xCE\xA3.fox", "\xCE\xA3.fox", 3)},
     {{"a/\xE2\x84\xAA.fox", "\xE2\x84\xAA.prg", ""},
      {"b/k.fox", "k~2.prg", "a/\xE2\x84\xAA.fox"},
      {"c/\xCF\x82.fox", "\xCF\x82.prg", ""},
      {"d/\xCE\xA3.fox", "\xCE\xA3~2.prg", "c/\xCF\x82.fox"}}},
    {"names that are not UTF-8 fold as code page 437 and keep their other bytes apart",
     {file("u/bad\xFF.fox", "bad\xFF.fox"), file("u/BAD\xFF.FOX", "BAD\xFF.FOX"), file("u/bad\xFE.fox", "bad\xFE.fox")},
     {{"u/BAD\xFF.FOX", "BAD\xFF.PRG", ""},
      {"u/bad\xFE.fox", "bad\xFE.prg", ""},
      {"u/bad\xFF.fox", "bad\xFF~2.prg", "u/BAD\xFF.FOX"}}},
    {"a file whose output is a folder of other outputs gets ~2, whichever comes first",
     {file("d/A.FOX", "A.FOX"), file("d/A.PRG/B.FOX", "A.PRG/B.FOX")},
     {{"d/A.FOX", "A~2.PRG", "d/A.PRG"}, {"d/A.PRG/B.FOX", "A.PRG/B.PRG", ""}}},
    {"a folder that is a line of its own keeps its name against a file",
     {file("in/X.FOX", "X.FOX"), {"in/x.prg", "x.prg", 0, true}},
     {{"in/X.FOX", "X~2.PRG", "in/x.prg"}, {"in/x.prg", "", ""}}},
    {"folders that differ in letter case are one folder",
     {file("in/Sub/a.fox", "Sub/a.fox"), file("in/SUB/A.FOX", "SUB/A.FOX")},
     {{"in/SUB/A.FOX", "SUB/A.PRG", ""}, {"in/Sub/a.fox", "Sub/a~2.prg", "in/SUB/A.FOX"}}},
    {"a ~N name that another file has is passed over",
     {file("app/a.fox", "a.fox"), file("app/A~2.FOX", "A~2.FOX"), file("app/A.FOX", "A.FOX")},
     {{"app/A.FOX", "A.PRG", ""}, {"app/A~2.FOX", "A~2.PRG", ""}, {"app/a.fox", "a~3.prg", "app/A.FOX"}}},
    {"operands keep their order; below one, folder by folder in byte order",
     {file("z/Q.FOX", "Q.FOX", 1), file("in/A.FOX", "A.FOX"), file("in/A-b.fox", "A-b.fox"),
      file("in/A/x.fox", "A/x.fox")},
     {{"in/A/x.fox", "A/x.prg", ""}, {"in/A-b.fox", "A-b.prg", ""}, {"in/A.FOX", "A.PRG", ""},
      {"z/Q.FOX", "Q.PRG", ""}}},
    {"an extension in capitals gives .PRG, any other .prg, none gains .prg",
     {file("e/a.Fox", "a.Fox"), file("e/b.F1", "b.F1"), file("e/c", "c"), file("e/d.1", "d.1")},
     {{"e/a.Fox", "a.prg", ""}, {"e/b.F1", "b.PRG", ""}, {"e/c", "c.prg", ""}, {"e/d.1", "d.prg", ""}}},
};

class batch_plan_cases : public ::testing::TestWithParam<plan_case> {};

// Turns the plan's indices back into paths, then compares line by line. The lookup uses at(), so
// an index outside the inputs throws instead of reading past them.
TEST_P(batch_plan_cases, give_the_lines_in_order_with_their_names) {
    const plan_case& c = GetParam();
    const batch_plan plan = plan_batch(c.inputs);
    std::vector<planned_line> lines;
    for (const planned_output& out : plan.files) {
        lines.push_back({c.inputs.at(out.input).path, out.output, out.same_name_as});
    }
    // Must stop the test on a difference, since the loop below uses one index for both vectors.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].input, c.lines[i].input) << "line " << i;
        EXPECT_EQ(lines[i].output, c.lines[i].output) << "line " << i;
        EXPECT_EQ(lines[i].same_name_as, c.lines[i].same_name_as) << "line " << i;
    }
}

// The tests are numbered by their place in the table, so a case added at the end leaves the other
// numbers as they are.
INSTANTIATE_TEST_SUITE_P(plan, batch_plan_cases, ::testing::ValuesIn(PLAN_CASES));

// The plan does not depend on the order the inputs are given in: the page
// hands them over in whatever order the browser lists them.
TEST(batch_plan, is_the_same_for_inputs_in_any_order) {
    // Three of the four compete for a.prg once case is folded: A.FOX, a.fox and the folder A.PRG.
    // Numbers given out by order of arrival would show up as a difference.
    const std::vector<batch_input> given{file("d/b.fox", "b.fox"), file("d/A.PRG/B.FOX", "A.PRG/B.FOX"),
                                         file("d/A.FOX", "A.FOX"), file("d/a.fox", "a.fox")};
    const std::vector<batch_input> reversed(given.rbegin(), given.rend());
    const batch_plan first = plan_batch(given);
    const batch_plan second = plan_batch(reversed);
    ASSERT_EQ(first.files.size(), second.files.size());
    for (std::size_t i = 0; i < first.files.size(); ++i) {
        // Each plan's index refers to its own input vector: d/b.fox is 0 in one and 3 in the
        // other. Only the paths can be compared.
        EXPECT_EQ(given[first.files[i].input].path, reversed[second.files[i].input].path);
        EXPECT_EQ(first.files[i].output, second.files[i].output);
        EXPECT_EQ(first.files[i].same_name_as, second.files[i].same_name_as);
    }
}

// Every simple folding of the Unicode data the table was made from, and a
// letter with only a full or Turkic folding left as it is.
TEST(case_folding, holds_every_simple_folding_of_the_unicode_data) {
    std::ifstream data("/usr/share/unicode/CaseFolding.txt");
    if (!data) GTEST_SKIP() << "no /usr/share/unicode/CaseFolding.txt (Debian: unicode-data)";
    std::string line;
    std::size_t checked = 0;
    while (std::getline(data, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, status, mapping;
        std::getline(fields, code, ';');
        std::getline(fields, status, ';');
        std::getline(fields, mapping, ';');
        // The fields are split at ';' alone, so the status keeps the space before it, while stoul
        // skips the one before the mapping. Full foldings (F) may map to several code points and
        // Turkic ones (T) depend on the language, so neither fits a table of one to one.
        if (status != " C" && status != " S") continue;
        const auto from = static_cast<char32_t>(std::stoul(code, nullptr, 16));
        const auto to = static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
        EXPECT_EQ(folded_code_point(from), to) << code;
        ++checked;
    }
    // Without this a file in another format, from which no line is taken, would pass.
    EXPECT_GT(checked, 1000u);
    // The loop checks only code points that have a simple folding; those that must stay as they
    // are need checks of their own.
    EXPECT_EQ(folded_code_point(0x130), char32_t{0x130});  // I with dot above: full and Turkic only
    EXPECT_EQ(folded_code_point(0xDF), char32_t{0xDF});    // sharp s: full only
    EXPECT_EQ(folded_code_point(0x1E9E), char32_t{0xDF});  // capital sharp s: simple
}

TEST(case_folding, folds_a_name_by_what_its_bytes_are) {
    // The key is UTF-8 whichever way the name was read. One invalid byte changes the reading of
    // the whole name: C3 89 alone is É, but with FF after it the three bytes are read as ├, ë and
    // a no-break space. When adding a case, note that a hex escape also swallows any hex digits
    // that follow it.
    const struct {
        std::string name;
        std::string key;
    } cases[] = {
        {"MENU.Fox", "menu.fox"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                  // ÉTÉ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                    // Deseret capital long I, four bytes
        {"\xC3\x89\xFF", "\xE2\x94\x9C\xC3\xAB\xC2\xA0"},              // not UTF-8: read as 437
        {"\x90T\x82", "\xC3\xA9t\xC3\xA9"},                          // 437's ÉTé folds as ÉTÉ does
        {"AB\xC0\xAF", "ab\xE2\x94\x94\xC2\xBB"},                      // an overlong form is not UTF-8
        {"\xED\xA0\x80Z", "\xCF\x86\xC3\xA1\xC3\xA7z"},                // nor a surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(folded_name(c.name), c.key) << c.name;
}

TEST(batch_texts, are_the_lines_batch_mode_prints) {
    // The outcome is padded to nine columns so the paths line up, and the two spaces after the
    // path stay even when the detail is empty. Only a count of 1 takes the singular, so 0 gives "0
    // files". The skipped part appears only when it is not zero, and seconds are rounded to two
    // places: 12.345678 gives 12.35.
    const struct {
        std::string made;
        std::string want;
    } cases[] = {
        {batch_line(batch_outcome::complete, "in/A.FOX", "1 block, 10 bytes, 2 names"),
         "ok       in/A.FOX  1 block, 10 bytes, 2 names\n"},
        {batch_line(batch_outcome::warning, "in/B.FOX", "w"), "warning  in/B.FOX  w\n"},
        {batch_line(batch_outcome::failed, "in/C.FOX", ""), "failed   in/C.FOX  \n"},
        {batch_line(batch_outcome::skipped, "in/D.FOX", "Output exists: out/D.PRG"),
         "skipped  in/D.FOX  Output exists: out/D.PRG\n"},
        {counts_detail(1, 10, 2), "1 block, 10 bytes, 2 names"},
        {counts_detail(3, 1, 0), "3 blocks, 1 byte, 0 names"},
        {same_name_detail("in/MENU.FOX", "out/menu~2.prg"),
         "Same output name as in/MENU.FOX: written as out/menu~2.prg"},
        {batch_summary(1, 1, 0, 0, 0, 0.0), "1 file: 1 complete, 0 with warnings, 0 failed, in 0.00 s\n"},
        {batch_summary(5, 3, 1, 1, 1, 12.345678),
         "5 files: 3 complete, 1 with warnings, 1 failed, 1 skipped, in 12.35 s\n"},
        {batch_summary(0, 0, 0, 0, 0, 1.0), "0 files: 0 complete, 0 with warnings, 0 failed, in 1.00 s\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.made, c.want);
}

}  // namespace
}  // namespace keldrave::test
