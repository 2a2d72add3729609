// keldrave-map.txt: the map for a reader. The missing programs come first,
// then the entry points and the call tree from each, the targets named by
// a macro, what is never called, the files used and how each program's run
// ended.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"
#include "map/map_names.h"
#include "map/map_parts.h"

namespace keldrave {

namespace {

using namespace std::string_view_literals;  // a literal's length is known where it is written

void add_count(std::string& text, std::size_t count, std::string_view one, std::string_view many) {
    append_number(text, count);
    text += ' ';
    text += count == 1 ? one : many;
}

void add_call(std::string& text, const call_fact& call) {
    switch (call.kind) {
        case call_kind::do_command:
            text += "DO "sv;
            append_shown(text, call.name);
            if (call.with) text += " WITH ..."sv;
            return;
        case call_kind::name_call:
            append_shown(text, call.name);
            text += "()"sv;
            return;
        case call_kind::set_procedure:
            text += "SET PROCEDURE TO "sv;
            append_shown(text, call.name);
            return;
    }
}

void add_block(std::string& text, const application_map& map, std::size_t program, std::uint32_t block) {
    const mapped_program& p = map.programs[program];
    if (block != 0) {
        text += "PROCEDURE "sv;
        append_shown(text, block_name(p, block));
        text += " in "sv;
    }
    append_shown(text, p.file);
}

void add_target(std::string& text, const application_map& map, const call_target& target) {
    switch (target.kind) {
        case target_kind::program: append_shown(text, map.programs[target.program].file); return;
        case target_kind::procedure: add_block(text, map, target.program, target.block); return;
        case target_kind::missing: text += "MISSING"sv; return;
        case target_kind::array: text += "an array element"sv; return;
    }
}

void add_line_number(std::string& text, std::uint64_t line) {
    text += "line "sv;
    append_number(text, line);
}

// The blocks of every program in one row: program p's block k is at
// first[p] + k.
struct block_row {
    explicit block_row(const application_map& map) {
        first.reserve(map.programs.size() + 1);
        std::size_t at = 0;
        for (const mapped_program& program : map.programs) {
            first.push_back(at);
            at += program.facts.procedures.size() + 1;
        }
        first.push_back(at);
        has_calls.assign(at, false);
        for (std::size_t p = 0; p < map.programs.size(); ++p) {
            for (const call_fact& call : map.programs[p].facts.calls) {
                if (call.block < blocks(p)) has_calls[first[p] + call.block] = true;
            }
        }
    }
    std::size_t blocks(std::size_t program) const { return first[program + 1] - first[program]; }

    std::vector<std::size_t> first;
    std::vector<bool> has_calls;  // whether each block makes a call
};

// The call tree's walk: which blocks have had their calls written. The walk
// without text (`text` null) only marks them, to learn where a later range
// of entry points starts from.
struct tree_walk {
    const application_map& map;
    const block_row& blocks;
    std::vector<bool> shown;
    std::string* text = nullptr;

    void line_end(std::string_view end) {
        if (text != nullptr) *text += end;
    }

    // The calls of one block, each followed by the calls of the block it runs
    // the first time that block is met; a block met again is not repeated.
    void add_tree(std::size_t program, std::uint32_t block, std::size_t depth) {
        const std::vector<call_fact>& calls = map.programs[program].facts.calls;
        for (std::size_t c = 0; c < calls.size(); ++c) {
            const call_fact& call = calls[c];
            const call_target& target = map.targets[program][c];
            if (call.block != block || target.kind == target_kind::array) continue;
            if (text != nullptr) {
                text->append(2 * depth, ' ');
                add_line_number(*text, call.line);
                *text += ": "sv;
                add_call(*text, call);
                *text += " -> "sv;
                add_target(*text, map, target);
            }
            // A procedure file's procedures are run one by one; SET PROCEDURE
            // runs none of its lines.
            const bool runs = call.kind != call_kind::set_procedure &&
                              (target.kind == target_kind::program || target.kind == target_kind::procedure);
            const std::uint32_t to = target.kind == target_kind::procedure ? target.block : 0;
            if (!runs || to >= blocks.blocks(target.program) || !blocks.has_calls[blocks.first[target.program] + to]) {
                line_end("\n");
            } else if (shown[blocks.first[target.program] + to]) {
                line_end(" (see above)\n");
            } else {
                line_end("\n");
                shown[blocks.first[target.program] + to] = true;
                add_tree(target.program, to, depth + 1);
            }
        }
    }

    // The tree from entry point `e`.
    void add_entry(std::size_t e) {
        const std::size_t p = map.entry_points[e];
        if (text != nullptr) {
            *text += "  "sv;
            append_shown(*text, map.programs[p].file);
            *text += '\n';
        }
        shown[blocks.first[p]] = true;
        add_tree(p, 0, 2);
    }
};

void add_heading(std::string& text, std::string_view heading) {
    text += '\n';
    text += heading;
    text += '\n';
}

void add_none(std::string& text, bool empty) {
    if (empty) text += "  (none)\n"sv;
}

enum class report_section : std::uint8_t {
    head,     // the counts and the missing programs' heading
    missing,  // a range of missing programs
    middle,   // the entry points and the call tree's heading
    tree,     // the call tree from a range of entry points
    rest,     // the targets named by a macro to the end
};

struct report_part {
    report_section kind = report_section::head;
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<bool> shown;  // a tree range's: the blocks the ranges before it showed
};

struct report_state {
    explicit report_state(const application_map& m) : map(m), blocks(m) {}
    const application_map& map;
    block_row blocks;
    std::vector<report_part> parts;
};

void add_head(std::string& text, const application_map& map) {
    text += "Application map: "sv;
    add_count(text, map.programs.size(), "program", "programs");
    text += ", "sv;
    add_count(text, map.entry_points.size(), "entry point", "entry points");
    text += ", "sv;
    add_count(text, map.missing.size(), "missing program", "missing programs");
    text += ", "sv;
    add_count(text, map.files_used.size(), "file used", "files used");
    text += '\n';
    add_heading(text, "Missing programs");
}

void add_missing(std::string& text, const application_map& map, const missing_program& missing) {
    text += "  "sv;
    append_shown(text, missing.name);
    text += ", called from\n"sv;
    // The places are in program order: one line for each program.
    const std::vector<call_site>& sites = missing.called_from;
    for (std::size_t i = 0; i < sites.size();) {
        const std::size_t program = sites[i].program;
        std::size_t end = i;
        while (end < sites.size() && sites[end].program == program) ++end;
        text += "    "sv;
        append_shown(text, map.programs[program].file);
        text += end - i == 1 ? " line "sv : " lines "sv;
        for (std::size_t k = i; k < end; ++k) {
            if (k > i) text += ", "sv;
            append_number(text, sites[k].line);
        }
        text += '\n';
        i = end;
    }
}

void add_middle(std::string& text, const application_map& map) {
    add_none(text, map.missing.empty());
    add_heading(text, "Entry points");
    for (const std::size_t p : map.entry_points) {
        text += "  "sv;
        append_shown(text, map.programs[p].file);
        text += '\n';
    }
    add_none(text, map.entry_points.empty());
    add_heading(text, "Call tree");
}

void add_rest(std::string& text, const application_map& map) {
    add_none(text, map.entry_points.empty());

    add_heading(text, "Targets named by a macro or an expression");
    bool any_dynamic = false;
    for (const mapped_program& program : map.programs) {
        for (const dynamic_fact& target : program.facts.dynamic) {
            text += "  "sv;
            append_shown(text, program.file);
            text += ' ';
            add_line_number(text, target.line);
            text += ": "sv;
            text += target.command;
            text += ' ';
            append_shown(text, target.text);
            text += '\n';
                any_dynamic = true;
        }
    }
    add_none(text, !any_dynamic);

    add_heading(text, "Never called");
    for (const program_block& block : map.never_called) {
        text += "  "sv;
        add_block(text, map, block.program, block.block);
        text += '\n';
    }
    add_none(text, map.never_called.empty());

    add_heading(text, "Files used");
    for (const file_use& file : map.files_used) {
        text += "  "sv;
        append_shown(text, file.name);
        text += " ("sv;
        text += kind_word(file.kind);
        text += "): "sv;
        for (std::size_t i = 0; i < file.used_by.size(); ++i) {
            if (i > 0) text += ", "sv;
            append_shown(text, map.programs[file.used_by[i]].file);
        }
        text += '\n';
    }
    add_none(text, map.files_used.empty());

    add_heading(text, "Programs");
    for (const mapped_program& program : map.programs) {
        text += "  "sv;
        append_shown(text, program.file);
        text += "  "sv;
        text += status_word(program.status);
        if (!program.message.empty()) {
            text += ": "sv;
            text += program.message;
        }
        text += '\n';
    }
    add_none(text, map.programs.empty());
}

void make_report_part(const report_state& state, const report_part& part, std::string& text) {
    const application_map& map = state.map;
    switch (part.kind) {
        case report_section::head: add_head(text, map); return;
        case report_section::missing:
            for (std::size_t m = part.first; m < part.last && m < map.missing.size(); ++m) {
                add_missing(text, map, map.missing[m]);
            }
            return;
        case report_section::middle: add_middle(text, map); return;
        case report_section::tree: {
            tree_walk walk{map, state.blocks, part.shown, &text};
            for (std::size_t e = part.first; e < part.last && e < map.entry_points.size(); ++e) walk.add_entry(e);
            return;
        }
        case report_section::rest: add_rest(text, map); return;
    }
}

}  // namespace

map_file_parts report_parts(const application_map& map, std::size_t ranges) {
    auto state = std::make_shared<report_state>(map);
    std::vector<report_part>& parts = state->parts;
    parts.push_back({report_section::head, 0, 0, {}});
    for (const auto& [first, last] : missing_ranges(map, ranges)) {
        parts.push_back({report_section::missing, first, last, {}});
    }
    parts.push_back({report_section::middle, 0, 0, {}});
    // Each range of entry points starts from the blocks the ranges before it
    // showed: a walk without text finds them.
    const auto calls = [&](std::size_t e) { return map.programs[map.entry_points[e]].facts.calls.size(); };
    tree_walk walk{map, state->blocks, std::vector<bool>(state->blocks.has_calls.size(), false)};
    std::size_t walked = 0;
    for (const auto& [first, last] : weighted_ranges(map.entry_points.size(), ranges, calls)) {
        for (; walked < first; ++walked) walk.add_entry(walked);
        parts.push_back({report_section::tree, first, last, walk.shown});
    }
    parts.push_back({report_section::rest, 0, 0, {}});
    return parts_of(std::move(state), make_report_part);
}

bool write_map_report(const application_map& map, output& to) {
    return write_parts_in_turn(report_parts(map, RANGES_IN_TURN), to);
}

std::string map_report(const application_map& map) {
    return written_text([&](output& to) { return write_map_report(map, to); });
}

}  // namespace keldrave
