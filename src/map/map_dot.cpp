// keldrave-map.dot: the call graph for Graphviz. Each program is a box in a
// frame of its own with its procedures as ovals beside it; the missing
// programs stand apart in a frame of their own, drawn red and dashed. An
// edge is drawn once for each pair of blocks, SET PROCEDURE TO dotted.
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "keldrave/keldrave.h"
#include "map/map_names.h"
#include "run/shown_path.h"

namespace keldrave {

namespace {

// A text inside double quotes: the quote and the backslash escaped, control
// characters shown as '?'.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : shown_path(text)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string node_id(std::size_t program, std::uint32_t block) {
    std::string id = "\"p";
    id += std::to_string(program);
    if (block != 0) {
        id += '.';
        id += std::to_string(block);
    }
    id += '"';
    return id;
}

std::string missing_id(std::size_t index) {
    std::string id = "\"missing";
    id += std::to_string(index);
    id += '"';
    return id;
}

}  // namespace

std::string map_dot(const application_map& map) {
    std::string text =
        "digraph keldrave_map {\n"
        "  rankdir=LR;\n"
        "  node [fontname=\"Helvetica\", fontsize=11];\n"
        "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        const mapped_program& program = map.programs[p];
        text += "  subgraph \"cluster_p" + std::to_string(p) + "\" {\n";
        text += "    label=" + quoted(program.file) + ";\n";
        text += program.status == program_status::failed ? "    style=dashed; color=orange;\n" : "    color=gray;\n";
        text += "    " + node_id(p, 0) + " [label=" + quoted(file_stem(program.file)) + ", shape=box, style=bold];\n";
        for (std::size_t k = 0; k < program.facts.procedures.size(); ++k) {
            text += "    " + node_id(p, static_cast<std::uint32_t>(k + 1)) +
                    " [label=" + quoted(program.facts.procedures[k]) + ", shape=ellipse];\n";
        }
        text += "  }\n";
    }
    if (!map.missing.empty()) {
        text += "  subgraph cluster_missing {\n    label=\"missing\";\n    color=red;\n    style=dashed;\n";
        for (std::size_t m = 0; m < map.missing.size(); ++m) {
            text += "    " + missing_id(m) + " [label=" + quoted(map.missing[m].name) +
                    ", shape=box, style=\"dashed,filled\", color=red, fillcolor=\"#fde0e0\"];\n";
        }
        text += "  }\n";
    }
    std::unordered_map<std::string_view, std::size_t> missing_index;
    for (std::size_t m = 0; m < map.missing.size(); ++m) missing_index.emplace(map.missing[m].name, m);
    // An edge by the blocks it joins: program, block, then the target's
    // program (the missing one's number past the programs), block and kind.
    std::set<std::tuple<std::size_t, std::uint32_t, std::size_t, std::uint32_t, bool>> drawn;
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        const std::vector<call_fact>& calls = map.programs[p].facts.calls;
        for (std::size_t c = 0; c < calls.size(); ++c) {
            const call_target& target = map.targets[p][c];
            std::size_t to_program = target.program;
            std::uint32_t to_block = target.kind == target_kind::procedure ? target.block : 0;
            if (target.kind == target_kind::array) continue;
            if (target.kind == target_kind::missing) {
                const auto found = missing_index.find(folded(calls[c].name));
                if (found == missing_index.end()) continue;
                to_program = map.programs.size() + found->second;
            }
            const bool procedure_file = calls[c].kind == call_kind::set_procedure;
            if (!drawn.emplace(p, calls[c].block, to_program, to_block, procedure_file).second) continue;
            const std::string to = target.kind == target_kind::missing ? missing_id(to_program - map.programs.size())
                                                                       : node_id(to_program, to_block);
            text += "  ";
            text += node_id(p, calls[c].block);
            text += " -> ";
            text += to;
            if (procedure_file) text += " [style=dotted, label=\"SET PROCEDURE\"]";
            if (target.kind == target_kind::missing) text += " [color=red]";
            text += ";\n";
        }
    }
    text += "}\n";
    return text;
}

}  // namespace keldrave
