// keldrave-map.json: the facts of every program and their resolution, in
// the versioned format docs/keldrave-map.schema.json describes.
#include <nlohmann/json.hpp>

#include "keldrave/keldrave.h"
#include "map/map_names.h"

namespace keldrave {

namespace {

using json = nlohmann::ordered_json;

// The procedure a fact stands in: null for the main program.
json block_json(const mapped_program& program, std::uint32_t block) {
    const std::string_view procedure = block_name(program, block);
    return procedure.empty() ? json(nullptr) : json(procedure);
}

json target_json(const application_map& map, const call_target& target) {
    json resolved = {{"kind", kind_word(target.kind)}};
    if (target.kind == target_kind::program || target.kind == target_kind::procedure) {
        const mapped_program& program = map.programs[target.program];
        resolved["file"] = program.file;
        resolved["procedure"] = target.kind == target_kind::procedure ? block_json(program, target.block) : json(nullptr);
    }
    return resolved;
}

json program_json(const application_map& map, std::size_t p) {
    const mapped_program& program = map.programs[p];
    json calls = json::array();
    for (std::size_t c = 0; c < program.facts.calls.size(); ++c) {
        const call_fact& call = program.facts.calls[c];
        calls.push_back({{"name", call.name},
                         {"line", call.line},
                         {"kind", kind_word(call.kind)},
                         {"with", call.with},
                         {"in", block_json(program, call.block)},
                         {"resolved", target_json(map, map.targets[p][c])}});
    }
    json files = json::array();
    for (const file_fact& file : program.facts.files) {
        files.push_back({{"name", file.name},
                         {"kind", kind_word(file.kind)},
                         {"command", file.command},
                         {"line", file.line},
                         {"in", block_json(program, file.block)}});
    }
    json dynamic = json::array();
    for (const dynamic_fact& target : program.facts.dynamic) {
        dynamic.push_back({{"command", target.command},
                           {"text", target.text},
                           {"line", target.line},
                           {"in", block_json(program, target.block)}});
    }
    return {{"file", program.file},
            {"source", program.source},
            {"status", status_word(program.status)},
            {"message", program.message},
            {"procedures", program.facts.procedures},
            {"calls", std::move(calls)},
            {"files", std::move(files)},
            {"dynamic", std::move(dynamic)},
            {"arrays", program.facts.arrays}};
}

}  // namespace

std::string map_json(const application_map& map) {
    json programs = json::array();
    for (std::size_t p = 0; p < map.programs.size(); ++p) programs.push_back(program_json(map, p));
    json entries = json::array();
    for (const std::size_t p : map.entry_points) entries.push_back(map.programs[p].file);
    json missing = json::array();
    for (const missing_program& program : map.missing) {
        json from = json::array();
        for (const call_site& site : program.called_from) {
            from.push_back({{"file", map.programs[site.program].file},
                            {"line", map.programs[site.program].facts.calls[site.call].line}});
        }
        missing.push_back({{"name", program.name}, {"called_from", std::move(from)}});
    }
    json never = json::array();
    for (const program_block& block : map.never_called) {
        never.push_back({{"file", map.programs[block.program].file},
                         {"procedure", block_json(map.programs[block.program], block.block)}});
    }
    json used = json::array();
    for (const file_use& file : map.files_used) {
        json by = json::array();
        for (const std::size_t p : file.used_by) by.push_back(map.programs[p].file);
        used.push_back({{"name", file.name}, {"kind", kind_word(file.kind)}, {"used_by", std::move(by)}});
    }
    const json document = {{"format", "keldrave-map"},
                           {"version", 1},
                           {"programs", std::move(programs)},
                           {"entry_points", std::move(entries)},
                           {"missing", std::move(missing)},
                           {"never_called", std::move(never)},
                           {"files_used", std::move(used)}};
    // Names and paths may hold any byte: what is no UTF-8 becomes U+FFFD.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace keldrave
