// keldrave-map.txt: the map for a reader. The missing programs come first,
// then the entry points and the call tree from each, the targets named by
// a macro, what is never called, the files used and how each program's run
// ended.
#include <string>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"
#include "map/map_names.h"

namespace keldrave {

namespace {

void add_count(std::string& text, std::size_t count, std::string_view one, std::string_view many) {
    append_number(text, count);
    text += ' ';
    text += count == 1 ? one : many;
}

void add_call(std::string& text, const call_fact& call) {
    switch (call.kind) {
        case call_kind::do_command:
            text += "DO ";
            append_shown(text, call.name);
            if (call.with) text += " WITH ...";
            return;
        case call_kind::name_call:
            append_shown(text, call.name);
            text += "()";
            return;
        case call_kind::set_procedure:
            text += "SET PROCEDURE TO ";
            append_shown(text, call.name);
            return;
    }
}

void add_block(std::string& text, const application_map& map, std::size_t program, std::uint32_t block) {
    const mapped_program& p = map.programs[program];
    if (block != 0) {
        text += "PROCEDURE ";
        append_shown(text, block_name(p, block));
        text += " in ";
    }
    append_shown(text, p.file);
}

void add_target(std::string& text, const application_map& map, const call_target& target) {
    switch (target.kind) {
        case target_kind::program: append_shown(text, map.programs[target.program].file); return;
        case target_kind::procedure: add_block(text, map, target.program, target.block); return;
        case target_kind::missing: text += "MISSING"; return;
        case target_kind::array: text += "an array element"; return;
    }
}

void add_line_number(std::string& text, std::uint64_t line) {
    text += "line ";
    append_number(text, line);
}

// Whether each block of each program makes a call.
std::vector<std::vector<bool>> blocks_with_calls(const application_map& map) {
    std::vector<std::vector<bool>> calls(map.programs.size());
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        calls[p].assign(map.programs[p].facts.procedures.size() + 1, false);
        for (const call_fact& call : map.programs[p].facts.calls) {
            if (call.block < calls[p].size()) calls[p][call.block] = true;
        }
    }
    return calls;
}

struct tree_state {
    text_pieces& out;
    const application_map& map;
    std::vector<std::vector<bool>> has_calls;
    std::vector<std::vector<bool>> shown;  // blocks whose calls are written already
};

// The calls of one block, each followed by the calls of the block it runs
// the first time that block is met; a block met again is not repeated.
void add_tree(std::string& text, tree_state& t, std::size_t program, std::uint32_t block, std::size_t depth) {
    const std::vector<call_fact>& calls = t.map.programs[program].facts.calls;
    for (std::size_t c = 0; c < calls.size(); ++c) {
        const call_fact& call = calls[c];
        const call_target& target = t.map.targets[program][c];
        if (call.block != block || target.kind == target_kind::array) continue;
        text.append(2 * depth, ' ');
        add_line_number(text, call.line);
        text += ": ";
        add_call(text, call);
        text += " -> ";
        add_target(text, t.map, target);
        // A procedure file's procedures are run one by one; SET PROCEDURE
        // runs none of its lines.
        const bool runs = call.kind != call_kind::set_procedure &&
                          (target.kind == target_kind::program || target.kind == target_kind::procedure);
        const std::uint32_t to = target.kind == target_kind::procedure ? target.block : 0;
        if (!runs || to >= t.has_calls[target.program].size() || !t.has_calls[target.program][to]) {
            text += '\n';
            t.out.pass_on();
        } else if (t.shown[target.program][to]) {
            text += " (see above)\n";
            t.out.pass_on();
        } else {
            text += '\n';
            t.out.pass_on();
            t.shown[target.program][to] = true;
            add_tree(text, t, target.program, to, depth + 1);
        }
    }
}

void add_heading(std::string& text, std::string_view heading) {
    text += '\n';
    text += heading;
    text += '\n';
}

void add_none(std::string& text, bool empty) {
    if (empty) text += "  (none)\n";
}

}  // namespace

bool write_map_report(const application_map& map, output& to) {
    text_pieces out(to);
    std::string& text = out.text;
    text += "Application map: ";
    add_count(text, map.programs.size(), "program", "programs");
    text += ", ";
    add_count(text, map.entry_points.size(), "entry point", "entry points");
    text += ", ";
    add_count(text, map.missing.size(), "missing program", "missing programs");
    text += ", ";
    add_count(text, map.files_used.size(), "file used", "files used");
    text += '\n';

    add_heading(text, "Missing programs");
    for (const missing_program& missing : map.missing) {
        text += "  ";
        append_shown(text, missing.name);
        text += ", called from\n";
        // The places are in program order: one line for each program.
        const std::vector<call_site>& sites = missing.called_from;
        for (std::size_t i = 0; i < sites.size();) {
            const std::size_t program = sites[i].program;
            std::size_t end = i;
            while (end < sites.size() && sites[end].program == program) ++end;
            text += "    ";
            append_shown(text, map.programs[program].file);
            text += end - i == 1 ? " line " : " lines ";
            for (std::size_t k = i; k < end; ++k) {
                if (k > i) text += ", ";
                append_number(text, map.programs[program].facts.calls[sites[k].call].line);
            }
            text += '\n';
            out.pass_on();
            i = end;
        }
    }
    add_none(text, map.missing.empty());

    add_heading(text, "Entry points");
    for (const std::size_t p : map.entry_points) {
        text += "  ";
        append_shown(text, map.programs[p].file);
        text += '\n';
    }
    add_none(text, map.entry_points.empty());

    add_heading(text, "Call tree");
    tree_state tree{out, map, blocks_with_calls(map), {}};
    tree.shown.resize(map.programs.size());
    for (std::size_t p = 0; p < map.programs.size(); ++p) tree.shown[p].assign(tree.has_calls[p].size(), false);
    for (const std::size_t p : map.entry_points) {
        text += "  ";
        append_shown(text, map.programs[p].file);
        text += '\n';
        tree.shown[p][0] = true;
        add_tree(text, tree, p, 0, 2);
        out.pass_on();
    }
    add_none(text, map.entry_points.empty());

    add_heading(text, "Targets named by a macro or an expression");
    bool any_dynamic = false;
    for (const mapped_program& program : map.programs) {
        for (const dynamic_fact& target : program.facts.dynamic) {
            text += "  ";
            append_shown(text, program.file);
            text += ' ';
            add_line_number(text, target.line);
            text += ": ";
            text += target.command;
            text += ' ';
            append_shown(text, target.text);
            text += '\n';
            out.pass_on();
            any_dynamic = true;
        }
    }
    add_none(text, !any_dynamic);

    add_heading(text, "Never called");
    for (const program_block& block : map.never_called) {
        text += "  ";
        add_block(text, map, block.program, block.block);
        text += '\n';
    }
    add_none(text, map.never_called.empty());

    add_heading(text, "Files used");
    for (const file_use& file : map.files_used) {
        text += "  ";
        append_shown(text, file.name);
        text += " (";
        text += kind_word(file.kind);
        text += "): ";
        for (std::size_t i = 0; i < file.used_by.size(); ++i) {
            if (i > 0) text += ", ";
            append_shown(text, map.programs[file.used_by[i]].file);
        }
        text += '\n';
    }
    add_none(text, map.files_used.empty());

    add_heading(text, "Programs");
    for (const mapped_program& program : map.programs) {
        text += "  ";
        append_shown(text, program.file);
        text += "  ";
        text += status_word(program.status);
        if (!program.message.empty()) {
            text += ": ";
            text += program.message;
        }
        text += '\n';
    }
    add_none(text, map.programs.empty());
    return out.finish();
}

std::string map_report(const application_map& map) {
    return written_text([&](output& to) { return write_map_report(map, to); });
}

}  // namespace keldrave
