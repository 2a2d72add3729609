// The page's way into the library: one call per compiled file, from the
// page's worker, with the file's bytes in and the library's bytes out.
//
// Everything the page shows or saves of a file comes from here, as the
// library wrote it; the page only names files and draws what it gets. The
// first decode of a file keeps its facts for the map, so the map is made
// without decoding anything again.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"

namespace {

using emscripten::val;

// A copy of the bytes as a Uint8Array of the page's own, so that the
// module's memory may grow or be reused afterwards.
val bytes_to_page(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
}

// The page's bytes copied into the module's memory in one piece.
std::vector<unsigned char> bytes_from_page(const val& array) {
    std::vector<unsigned char> bytes(array["length"].as<std::size_t>());
    val(emscripten::typed_memory_view(bytes.size(), bytes.data())).call<void>("set", array);
    return bytes;
}

// The header's date: `epoch` seconds after 1970 in UTC when it is a whole
// number that the C library's time can hold, else (NaN, as the
// page passes when no date was fixed) the current local time, as the
// command does without SOURCE_DATE_EPOCH.
std::optional<std::time_t> date_from(double epoch) {
    constexpr auto earliest = static_cast<double>(std::numeric_limits<std::time_t>::min());
    constexpr auto latest = static_cast<double>(std::numeric_limits<std::time_t>::max());
    if (!std::isfinite(epoch) || epoch != std::floor(epoch) || epoch < earliest || epoch > latest) return std::nullopt;
    return static_cast<std::time_t>(epoch);
}

val blocks_to_page(const std::vector<keldrave::block_info>& blocks) {
    val list = val::array();
    for (const auto& block : blocks) {
        val entry = val::object();
        entry.set("name", bytes_to_page(block.name));
        entry.set("codeBytes", block.code_bytes);
        entry.set("names", block.names);
        list.call<void>("push", entry);
    }
    return list;
}

// A source kept in memory that also tells whether the run opened it: a run
// that fails before then makes no file.
class source_output final : public keldrave::output {
public:
    keldrave::open_refusal open() override {
        opened = true;
        return keldrave::open_refusal::none;
    }
    bool write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
    bool opened = false;
};

// The code page numbered `number` (as `-C N` takes it); none for 0 or a
// number the library does not know: the stored bytes.
std::optional<keldrave::code_page> page_from(int number) {
    return number > 0 ? keldrave::code_page_numbered(static_cast<unsigned>(number)) : std::nullopt;
}

// One run over a file from the page: its bytes in the module's memory, the
// names, date, code page and line ends it is run with, its source and its
// console transcript.
struct page_run {
    page_run(const val& compiled, const std::string& input_name, const std::string& output_name, double epoch,
             int page = 0, bool crlf = false)
        : bytes(bytes_from_page(compiled)),
          how{.input_name = input_name,
              .output_name = output_name,
              .date = date_from(epoch),
              .jobs = 1,
              .page = page_from(page),
              .crlf = crlf},
          in(bytes) {}

    std::vector<unsigned char> bytes;
    keldrave::options how;
    keldrave::memory_input in;
    source_output source;
    std::string console;
    keldrave::string_output transcript{console};
};

// The application map of `programs`, as the command's --map mode writes
// it: { json, report, dot }, as bytes.
val map_to_page(std::vector<keldrave::mapped_program> programs, const keldrave::application_files& files) {
    const keldrave::application_map made = keldrave::map_application(std::move(programs), files);
    val out = val::object();
    out.set("json", bytes_to_page(keldrave::map_json(made)));
    out.set("report", bytes_to_page(keldrave::map_report(made)));
    out.set("dot", bytes_to_page(keldrave::map_dot(made)));
    return out;
}

// The files opened in the page, decoded one call at a time in the worker;
// what each decode gathered for the map is kept until the page opens others.
class application {
public:
    // Decompiles one file as `keldrave INPUT OUTPUT` would with these names,
    // as the file at place `index` among those opened in `opening`, and
    // keeps what it calls and opens for the map: { status, failed, warned,
    // message, opened, source, console, blocks }, the texts as bytes.
    val decompile(const val& compiled, const std::string& input_name, const std::string& output_name, double epoch,
                  int opening, int index) {
        page_run run(compiled, input_name, output_name, epoch);
        keldrave::mapped_program mapped;
        const keldrave::fact_gatherer gatherer(mapped.facts);
        run.how.observer = gatherer.observer();
        const keldrave::result r = keldrave::decompile(run.in, run.how, run.source, run.transcript);
        if (opening == opening_) {
            mapped.file = input_name;
            mapped.source = output_name;
            mapped.status = keldrave::program_status_of(r);
            mapped.message = std::string(r.message);
            programs_.emplace_back(index, std::move(mapped));
        }
        val out = val::object();
        out.set("status", r.status);
        out.set("failed", r.failure != keldrave::failure::none);
        out.set("warned", r.warning != keldrave::warning::none);
        out.set("message", std::string(r.message));
        out.set("opened", run.source.opened);
        out.set("source", bytes_to_page(run.source.text));
        out.set("console", bytes_to_page(run.console));
        out.set("blocks", blocks_to_page(r.blocks));
        // The detail batch mode gives a file decoded whole.
        std::uint64_t code_bytes = 0;
        std::uint64_t names = 0;
        for (const keldrave::block_info& block : r.blocks) {
            code_bytes += block.code_bytes;
            names += block.names;
        }
        out.set("counts", keldrave::counts_detail(r.blocks.size(), code_bytes, names));
        return out;
    }

    // The application map of the files decoded in this opening, in their
    // order: { json, report, dot }, as bytes.
    val map() const {
        std::vector<const std::pair<int, keldrave::mapped_program>*> in_order;
        in_order.reserve(programs_.size());
        for (const auto& program : programs_) in_order.push_back(&program);
        std::stable_sort(in_order.begin(), in_order.end(), [](auto* a, auto* b) { return a->first < b->first; });
        std::vector<keldrave::mapped_program> programs;
        programs.reserve(in_order.size());
        for (const auto* program : in_order) programs.push_back(program->second);
        keldrave::application_files files;
        for (const auto& [path, head] : files_) files.paths.push_back(path);
        files.read_head = [this](const std::string& path, std::size_t at_most) -> std::optional<keldrave::file_head> {
            for (const auto& [named, head] : files_) {
                if (named != path) continue;
                keldrave::file_head part{{head.bytes.begin(), head.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                            std::min(at_most, head.bytes.size()))},
                                         head.size};
                return part;
            }
            return std::nullopt;
        };
        return map_to_page(std::move(programs), files);
    }

    // Forgets what was gathered for the map: the page opened other files,
    // as its opening number `opening`; files of an earlier opening still on
    // their way are not kept.
    void clear(int opening) {
        opening_ = opening;
        programs_.clear();
        files_.clear();
    }

    // Keeps the first bytes of a file opened beside the programs, which is
    // no compiled program, and its whole size: the map looks for the files
    // the programs use among them.
    void file(const val& head, const std::string& path, double size, int opening) {
        if (opening != opening_) return;
        files_.emplace_back(path, keldrave::file_head{bytes_from_page(head), static_cast<std::uint64_t>(size)});
    }

private:
    int opening_ = 0;
    std::vector<std::pair<int, keldrave::mapped_program>> programs_;  // each with its place among the files
    std::vector<std::pair<std::string, keldrave::file_head>> files_;  // the other files, in their order
};

// Lists the file record by record, as `keldrave --list FILE` does:
// { status, listing }.
val list(const val& compiled) {
    const std::vector<unsigned char> bytes = bytes_from_page(compiled);
    std::string listing;
    const keldrave::list_result r = keldrave::list(bytes, listing);
    val out = val::object();
    out.set("status", r.status);
    out.set("listing", bytes_to_page(listing));
    return out;
}

// Salvages what a damaged file still holds, as `keldrave --salvage INPUT
// OUTPUT` does with these names: { status, message, opened, source, console }.
val salvage(const val& compiled, const std::string& input_name, const std::string& output_name, double epoch) {
    page_run run(compiled, input_name, output_name, epoch);
    const keldrave::salvage_result r = keldrave::salvage(run.in, run.how, run.source, run.transcript);
    val out = val::object();
    out.set("status", r.status);
    out.set("message", r.message);
    out.set("opened", run.source.opened);
    out.set("source", bytes_to_page(run.source.text));
    out.set("console", bytes_to_page(run.console));
    return out;
}

// The source to save of one file, decoded (or with `salvaged`, salvaged)
// again as `keldrave [--salvage] [-C PAGE] [--crlf] INPUT OUTPUT` writes it,
// PAGE 0 for none: { status, opened, source }.
val source_to_save(const val& compiled, const std::string& input_name, const std::string& output_name, double epoch,
                   int page, bool crlf, bool salvaged) {
    page_run run(compiled, input_name, output_name, epoch, page, crlf);
    const int status = salvaged ? keldrave::salvage(run.in, run.how, run.source, run.transcript).status
                                : keldrave::decompile(run.in, run.how, run.source, run.transcript).status;
    val out = val::object();
    out.set("status", status);
    out.set("opened", run.source.opened);
    out.set("source", bytes_to_page(run.source.text));
    return out;
}

// Batch mode's plan for the compiled files opened, named by their paths
// inside what was opened ('/' between folders), as it plans a run over the
// folder opened with that folder as OUTDIR: [{ input, output, sameNameAs }]
// in the order of its lines, `input` the file's place among `paths`,
// `output` its source's path and `sameNameAs` the path of the file that
// keeps the source's first name, or "".
val plan(const val& paths) {
    std::vector<keldrave::batch_input> inputs;
    for (std::string& path : emscripten::vecFromJSArray<std::string>(paths)) {
        std::string place = path;
        inputs.push_back({.path = std::move(path), .place = std::move(place)});
    }
    const keldrave::batch_plan made = keldrave::plan_batch(inputs);
    val list = val::array();
    for (const keldrave::planned_output& file : made.files) {
        val entry = val::object();
        entry.set("input", file.input);
        entry.set("output", file.output);
        entry.set("sameNameAs", file.same_name_as);
        list.call<void>("push", entry);
    }
    return list;
}

// Batch mode's texts for the page's rows and summary. `outcome` is the
// row's status: "complete", "warning", "failed" or "skipped"; the lines
// come without their line breaks.
std::string batch_line(const std::string& outcome, const std::string& path, const std::string& detail) {
    using keldrave::batch_outcome;
    const batch_outcome how = outcome == "complete"  ? batch_outcome::complete
                              : outcome == "warning" ? batch_outcome::warning
                              : outcome == "skipped" ? batch_outcome::skipped
                                                     : batch_outcome::failed;
    std::string line = keldrave::batch_line(how, path, detail);
    line.pop_back();
    return line;
}

std::string same_name_detail(const std::string& keeper, const std::string& output) {
    return keldrave::same_name_detail(keeper, output);
}

std::string batch_summary(double total, double complete, double warnings, double failed, double skipped,
                          double seconds) {
    const auto count = [](double n) { return static_cast<std::size_t>(n); };
    std::string line =
        keldrave::batch_summary(count(total), count(complete), count(warnings), count(failed), count(skipped), seconds);
    line.pop_back();
    return line;
}

// The code pages the library reads programs in, in the order of their
// numbers: [{ number, characters }], the characters of bytes 0x80 to 0xFF
// as code points (U+FFFD where the page has none).
val code_pages() {
    val list = val::array();
    for (const keldrave::code_page page : keldrave::known_code_pages()) {
        const std::span<const char32_t, 128> characters = keldrave::code_page_characters(page);
        std::vector<std::uint32_t> points(characters.begin(), characters.end());
        val entry = val::object();
        entry.set("number", static_cast<unsigned>(page));
        entry.set("characters", val::global("Uint32Array")
                                    .new_(emscripten::typed_memory_view(points.size(), points.data())));
        list.call<void>("push", entry);
    }
    return list;
}

std::string version() { return std::string(keldrave::version()); }

}  // namespace

EMSCRIPTEN_BINDINGS(keldrave) {
    emscripten::class_<application>("Application")
        .constructor<>()
        .function("decompile", &application::decompile)
        .function("map", &application::map)
        .function("file", &application::file)
        .function("clear", &application::clear);
    emscripten::function("list", &list);
    emscripten::function("salvage", &salvage);
    emscripten::function("sourceToSave", &source_to_save);
    emscripten::function("codePages", &code_pages);
    emscripten::function("plan", &plan);
    emscripten::function("batchLine", &batch_line);
    emscripten::function("sameNameDetail", &same_name_detail);
    emscripten::function("batchSummary", &batch_summary);
    emscripten::function("version", &version);
}
