// libFuzzer target: the whole pipeline, from the container readers to the
// decoded text, run in-process on arbitrary bytes through the library's
// streaming form. The output and the console are outputs that discard what
// they get, since deeply nested input can produce far more text than is
// worth keeping in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "support/text_checks.h"

namespace {

class discard final : public keldrave::output {
public:
    bool write(std::string_view) override { return true; }
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    keldrave::memory_input in(std::span<const unsigned char>(data, size));
    discard out;
    discard screen;
    const keldrave::options how{"fuzz.fox", "fuzz.prg", 0};
    const keldrave::result r = keldrave::decompile(in, how, out, screen);
    // Any other status means a path of the driver that neither finished nor
    // reported its failure.
    if (r.status != keldrave::status_complete && r.status != keldrave::status_failed) std::abort();

    // The listing and the salvage walk the same bytes their own way; the
    // listing's status is the classic run's, and a salvage that loses
    // nothing has nothing to lose where the classic run failed.
    keldrave::memory_input again(std::span<const unsigned char>(data, size));
    discard listing;
    if (keldrave::list(again, listing).status != r.status) std::abort();
    keldrave::memory_input once_more(std::span<const unsigned char>(data, size));
    discard salvaged;
    discard salvage_screen;
    const keldrave::salvage_result s = keldrave::salvage(once_more, how, salvaged, salvage_screen);
    if (s.status == keldrave::status_complete && r.status != keldrave::status_complete) std::abort();

    // Gathering the application map's facts walks the records once more and
    // must end the run as the plain decode does; the map of the one program
    // is then resolved and written.
    keldrave::memory_input mapped(std::span<const unsigned char>(data, size));
    discard mapped_out;
    discard mapped_screen;
    keldrave::mapped_program program;
    keldrave::options gathering = how;
    const keldrave::fact_gatherer gatherer(program.facts);
    gathering.observer = gatherer.observer();
    const keldrave::result m = keldrave::decompile(mapped, gathering, mapped_out, mapped_screen);
    if (m.status != r.status || m.failure != r.failure) std::abort();
    // The program's file name takes the input's first bytes but zeros (which
    // no file name holds), so that the map's texts meet the other bytes in a
    // name too.
    program.file = "app/";
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 6); ++i) {
        if (data[i] != 0) program.file += static_cast<char>(data[i]);
    }
    program.file += ".fox";
    program.status = keldrave::program_status_of(m);
    std::vector<keldrave::mapped_program> programs;
    programs.push_back(std::move(program));
    const keldrave::application_map map = keldrave::map_application(std::move(programs));
    // Each text of the map is what its readers take: strict JSON in strict
    // UTF-8, DOT that lexes, a report without control bytes.
    std::string json_text, report_text, graph_text;
    keldrave::string_output json(json_text);
    keldrave::string_output report(report_text);
    keldrave::string_output graph(graph_text);
    if (!keldrave::write_map_json(map, json) || !keldrave::write_map_report(map, report) ||
        !keldrave::write_map_dot(map, graph)) {
        std::abort();
    }
    if (!keldrave::test::is_strict_json(json_text)) std::abort();
    if (!keldrave::test::dot_lexes(graph_text)) std::abort();
    if (keldrave::test::has_control_byte(report_text)) std::abort();
    return 0;
}
