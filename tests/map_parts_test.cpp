// The map made in pieces side by side is the map made whole: its calls
// resolved in ranges of programs, and each file cut in ranges of its lists,
// give the same bytes whatever the number of ranges.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "map/map_building.h"
#include "map/map_parts.h"

namespace keldrave::test {
namespace {

call_fact call(std::string name, call_kind kind, std::uint64_t line, std::uint32_t block = 0) {
    return {std::move(name), kind, false, line, block};
}

mapped_program program(std::string file, std::vector<std::string> procedures, std::vector<call_fact> calls,
                       std::vector<file_fact> files = {}) {
    mapped_program p;
    p.source = file + ".PRG";
    p.file = std::move(file);
    p.facts.procedures = std::move(procedures);
    p.facts.calls = std::move(calls);
    p.facts.files = std::move(files);
    return p;
}

// Three entry points that share what they call, so that a later range of
// the call tree meets blocks an earlier range showed; a procedure file;
// missing programs called from many programs; an array; files used by
// several programs; a failed program; names that need escaping.
std::vector<mapped_program> application() {
    using enum call_kind;
    std::vector<mapped_program> programs;
    programs.push_back(program("app/MENU.FOX", {}, {call("lib", set_procedure, 3), call("report", do_command, 4),
                                                    call("tidy", do_command, 5), call("ghost", do_command, 6)},
                               {{"cheques", file_kind::database, "USE", 7, 0}}));
    programs.push_back(program("app/NIGHT.FOX", {}, {call("report", do_command, 2), call("ghost", name_call, 3),
                                                     call("tidy", do_command, 4)},
                               {{"cheques", file_kind::database, "USE", 1, 0}, {"cheques", file_kind::index, "SET INDEX TO", 2, 0}}));
    programs.push_back(program("app/REPORT.FOX", {"page"}, {call("page", do_command, 2), call("tidy", do_command, 3),
                                                            call("totals", name_call, 9, 1), call("ghost", do_command, 10, 1)}));
    programs.push_back(program("app/LIB.FOX", {"tidy", "wipe"}, {call("wipe", do_command, 4, 1), call("gone\"x", do_command, 8, 2)}));
    programs.push_back(program("app/ALONE.FOX", {"unused"}, {call("report", do_command, 1), call("totals", name_call, 2)},
                               {{"a\\b", file_kind::other, "COPY FILE", 3, 0}}));
    programs.back().facts.arrays = {"totals"};
    programs.back().facts.dynamic = {{"DO", "&prog", 4, 0}};
    programs.push_back(program("app/BROKEN.FOX", {}, {call("ghost", do_command, 2)}));
    programs.back().status = program_status::failed;
    programs.back().message = "Code block length of 0";
    return programs;
}

// Runs the tasks one after another, as a caller with several threads
// would run them side by side.
void in_turn(std::vector<std::function<void()>>& tasks) {
    for (const std::function<void()>& task : tasks) task();
}

std::string whole_of(const map_file_parts& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.count; ++i) parts.make(i, text);
    return text;
}

TEST(map_in_parts, resolving_in_ranges_gives_the_same_map) {
    const std::string whole = map_json(map_application(application()));
    for (std::size_t ranges = 1; ranges <= 8; ++ranges) {
        SCOPED_TRACE(ranges);
        EXPECT_EQ(map_json(map_application(application(), side_by_side{ranges, in_turn})), whole);
    }
}

TEST(map_in_parts, every_cut_of_a_file_gives_its_bytes) {
    const application_map map = map_application(application());
    // The report shows a block's calls once: the entry points after the
    // first meet blocks shown already.
    ASSERT_NE(map_report(map).find("(see above)"), std::string::npos);
    struct file_case {
        const char* name;
        std::function<map_file_parts(const application_map&, std::size_t)> parts;
        std::string whole;
    };
    const std::vector<file_case> files{
        {"json", json_parts, map_json(map)}, {"report", report_parts, map_report(map)}, {"dot", dot_parts, map_dot(map)}};
    for (const file_case& file : files) {
        for (const std::size_t ranges : {1u, 2u, 3u, 5u, 64u}) {
            SCOPED_TRACE(std::string(file.name) + " in " + std::to_string(ranges) + " ranges");
            EXPECT_EQ(whole_of(file.parts(map, ranges)), file.whole);
        }
    }
}

TEST(map_in_parts, ranges_cover_the_items_in_order) {
    const std::vector<std::size_t> weights{0, 9, 1, 1, 30, 0, 0, 2};
    for (const std::size_t ranges : {1u, 2u, 3u, 8u, 20u}) {
        const std::vector<item_range> cut =
            weighted_ranges(weights.size(), ranges, [&](std::size_t i) { return weights[i]; });
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.front().first, 0u);
        EXPECT_EQ(cut.back().second, weights.size());
        EXPECT_LE(cut.size(), std::max<std::size_t>(ranges, 1) + 1);
        for (std::size_t r = 0; r < cut.size(); ++r) {
            EXPECT_LT(cut[r].first, cut[r].second);
            if (r > 0) {
                EXPECT_EQ(cut[r].first, cut[r - 1].second);
            }
        }
    }
    EXPECT_TRUE(weighted_ranges(0, 4, [](std::size_t) { return std::size_t{1}; }).empty());
}

}  // namespace
}  // namespace keldrave::test
