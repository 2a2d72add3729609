// keldrave-map.dot: the call graph for Graphviz. Each program is a box in a
// frame of its own with its procedures as ovals beside it; the missing
// programs stand apart in a frame of their own, drawn red and dashed. An
// edge is drawn once for each pair of blocks, SET PROCEDURE TO dotted.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"
#include "map/json_string.h"
#include "map/map_names.h"
#include "map/map_text.h"

namespace keldrave {

namespace {

using namespace std::string_view_literals;  // a literal's length is known where it is written

// A text inside double quotes: the quote and the backslash escaped, control
// characters shown as '?'. `value` is UTF-8.
void add_quoted(map_text& text, std::string_view value) {
    text += '"';
    // Most names hold neither a quote nor a backslash: they go as they are.
    if (value.find_first_of("\"\\") == std::string_view::npos) {
        append_shown(text, value);
    } else {
        for (const char c : value) {
            if (c == '"' || c == '\\') text += '\\';
            append_shown(text, std::string_view(&c, 1));
        }
    }
    text += '"';
}

// A name of a program, read in the map's code page, inside double quotes.
void add_quoted_name(map_text& text, std::string_view name, const application_map& map) {
    std::string scratch;
    add_quoted(text, utf8_reading(name, map.page.value_or(code_page::cp437), scratch));
}

// A path of the run's files inside double quotes: as it stands when it is
// UTF-8, else read in the map's code page.
void add_quoted_path(map_text& text, std::string_view path, const application_map& map) {
    if (is_utf8(path)) {
        add_quoted(text, path);
    } else {
        add_quoted_name(text, path, map);
    }
}

void add_node(map_text& text, std::size_t program, std::uint32_t block) {
    text += "\"p"sv;
    append_number(text, program);
    if (block != 0) {
        text += '.';
        append_number(text, block);
    }
    text += '"';
}

void add_missing(map_text& text, std::size_t index) {
    text += "\"missing"sv;
    append_number(text, index);
    text += '"';
}

// An edge from a block of the program being drawn, by the blocks it joins;
// a missing program's number stands past the programs'.
struct edge {
    std::uint32_t from_block;
    std::size_t to_program;
    std::uint32_t to_block;
    bool procedure_file;
    auto operator<=>(const edge&) const = default;
};

// Which of a program's calls draw an edge: the first call of each pair of
// blocks. The edges are sorted with their calls' order to find the first
// of each, without a node allocated per edge.
void first_of_each(std::vector<std::pair<edge, std::size_t>>& edges, std::vector<bool>& draws) {
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i == 0 || edges[i].first != edges[i - 1].first) draws[edges[i].second] = true;
    }
}

// A name call that reaches nothing: an unresolved function.
bool unresolved(const call_fact& call, const call_target& target) {
    return target.kind == target_kind::missing && call.kind == call_kind::name_call;
}

// Each missing program's number, by the program and call that name it.
std::vector<std::vector<std::size_t>> missing_numbers(const application_map& map) {
    std::vector<std::vector<std::size_t>> missing_of(map.programs.size());
    for (std::size_t index = 0; index < map.missing.size(); ++index) {
        for (const call_site& site : map.missing[index].called_from) {
            std::vector<std::size_t>& of = missing_of[site.program];
            if (of.size() <= site.call) of.resize(map.programs[site.program].facts.calls.size());
            of[site.call] = index;
        }
    }
    return missing_of;
}

void add_cluster(map_text& text, const application_map& map, std::size_t p) {
    const mapped_program& program = map.programs[p];
    text += "  subgraph \"cluster_p"sv;
    append_number(text, p);
    text += "\" {\n    label="sv;
    add_quoted_path(text, program.file, map);
    text += ";\n"sv;
    text += program.status == program_status::failed ? "    style=dashed; color=orange;\n"sv : "    color=gray;\n"sv;
    text += "    "sv;
    add_node(text, p, 0);
    text += " [label="sv;
    add_quoted_path(text, file_stem(program.file), map);
    text += ", shape=box, style=bold];\n"sv;
    for (std::size_t k = 0; k < program.facts.procedures.size(); ++k) {
        text += "    "sv;
        add_node(text, p, static_cast<std::uint32_t>(k + 1));
        text += " [label="sv;
        add_quoted_name(text, program.facts.procedures[k], map);
        text += ", shape=ellipse];\n"sv;
    }
    text += "  }\n"sv;
}

void add_missing_cluster(map_text& text, const application_map& map) {
    if (map.missing.empty()) return;
    text += "  subgraph cluster_missing {\n    label=\"missing\";\n    color=red;\n    style=dashed;\n"sv;
    for (std::size_t m = 0; m < map.missing.size(); ++m) {
        text += "    "sv;
        add_missing(text, m);
        text += " [label="sv;
        add_quoted_name(text, map.missing[m].name, map);
        text += ", shape=box, style=\"dashed,filled\", color=red, fillcolor=\"#fde0e0\"];\n"sv;
    }
    text += "  }\n"sv;
}

// The edges of every program, each program's in the order of its calls.
void add_edges(map_text& out, const application_map& map) {
    map_text& text = out;
    const std::vector<std::vector<std::size_t>> missing_numbers_of = missing_numbers(map);
    std::vector<std::pair<edge, std::size_t>> edges;  // a program's edges, with their calls
    std::vector<bool> draws;                          // whether call c of the program draws its edge
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        const std::vector<call_fact>& calls = map.programs[p].facts.calls;
        const std::vector<std::size_t>& missing_of = missing_numbers_of[p];
        edges.clear();
        for (std::size_t c = 0; c < calls.size(); ++c) {
            const call_target& target = map.targets[p][c];
            // An unresolved function is no program: it is not drawn.
            if (target.kind == target_kind::array || unresolved(calls[c], target)) continue;
            const bool missing = target.kind == target_kind::missing;
            edges.push_back(
                {{calls[c].block, missing ? map.programs.size() + missing_of[c] : target.program,
                  target.kind == target_kind::procedure ? target.block : 0, calls[c].kind == call_kind::set_procedure},
                 c});
        }
        draws.assign(calls.size(), false);
        first_of_each(edges, draws);
        for (std::size_t c = 0; c < calls.size(); ++c) {
            if (!draws[c]) continue;
            const call_target& target = map.targets[p][c];
            const bool missing = target.kind == target_kind::missing;
            text += "  "sv;
            add_node(text, p, calls[c].block);
            text += " -> "sv;
            if (missing) {
                add_missing(text, missing_of[c]);
            } else {
                add_node(text, target.program, target.kind == target_kind::procedure ? target.block : 0);
            }
            if (calls[c].kind == call_kind::set_procedure) text += " [style=dotted, label=\"SET PROCEDURE\"]"sv;
            if (missing) text += " [color=red]"sv;
            text += ";\n"sv;
        }
    }
}

}  // namespace

bool write_map_dot(const application_map& map, output& to) {
    map_text out(to);
    out +=
        "digraph keldrave_map {\n"
        "  rankdir=LR;\n"
        "  graph [fontname=\"Helvetica\", fontsize=12];\n"
        "  node [fontname=\"Helvetica\", fontsize=11];\n"
        "  edge [fontname=\"Helvetica\", fontsize=9];\n";
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        add_cluster(out, map, p);
    }
    add_missing_cluster(out, map);
    add_edges(out, map);
    out += "}\n"sv;
    return out.finish();
}

std::string map_dot(const application_map& map) {
    return written_text([&](output& to) { return write_map_dot(map, to); });
}

}  // namespace keldrave
