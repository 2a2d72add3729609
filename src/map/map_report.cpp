// keldrave-map.txt: the map for a reader. The missing programs come first,
// then the entry points and the call tree from each, the targets named by
// a macro, what is never called, the files used and how each program's run
// ended.
#include <set>
#include <string>
#include <utility>

#include "keldrave/keldrave.h"
#include "map/map_names.h"
#include "run/shown_path.h"

namespace keldrave {

namespace {

void add_count(std::string& text, std::size_t count, std::string_view one, std::string_view many) {
    text += std::to_string(count);
    text += ' ';
    text += count == 1 ? one : many;
}

std::string call_text(const call_fact& call) {
    const std::string name = shown_path(call.name);
    switch (call.kind) {
        case call_kind::do_command: return "DO " + name + (call.with ? " WITH ..." : "");
        case call_kind::name_call: return name + "()";
        case call_kind::set_procedure: return "SET PROCEDURE TO " + name;
    }
    return name;
}

std::string block_text(const application_map& map, std::size_t program, std::uint32_t block) {
    const mapped_program& p = map.programs[program];
    if (block == 0) return shown_path(p.file);
    return "PROCEDURE " + shown_path(block_name(p, block)) + " in " + shown_path(p.file);
}

std::string target_text(const application_map& map, const call_target& target) {
    switch (target.kind) {
        case target_kind::program: return shown_path(map.programs[target.program].file);
        case target_kind::procedure: return block_text(map, target.program, target.block);
        case target_kind::missing: return "MISSING";
        case target_kind::array: return "an array element";
    }
    return "MISSING";
}

void add_line_number(std::string& text, std::uint64_t line) {
    text += "line ";
    text += std::to_string(line);
}

using block_key = std::pair<std::size_t, std::uint32_t>;

bool has_calls(const application_map& map, block_key block) {
    for (const call_fact& call : map.programs[block.first].facts.calls) {
        if (call.block == block.second) return true;
    }
    return false;
}

// The calls of one block, each followed by the calls of the block it runs
// the first time that block is met; a block met again is not repeated.
void add_tree(std::string& text, const application_map& map, block_key from, std::size_t depth,
              std::set<block_key>& shown) {
    const std::vector<call_fact>& calls = map.programs[from.first].facts.calls;
    for (std::size_t c = 0; c < calls.size(); ++c) {
        const call_fact& call = calls[c];
        const call_target& target = map.targets[from.first][c];
        if (call.block != from.second || target.kind == target_kind::array) continue;
        text.append(2 * depth, ' ');
        add_line_number(text, call.line);
        text += ": ";
        text += call_text(call);
        text += " -> ";
        text += target_text(map, target);
        // A procedure file's procedures are run one by one; SET PROCEDURE
        // runs none of its lines.
        const bool runs = call.kind != call_kind::set_procedure &&
                          (target.kind == target_kind::program || target.kind == target_kind::procedure);
        const block_key to{target.program, target.kind == target_kind::procedure ? target.block : 0};
        if (!runs || !has_calls(map, to)) {
            text += '\n';
        } else if (!shown.insert(to).second) {
            text += " (see above)\n";
        } else {
            text += '\n';
            add_tree(text, map, to, depth + 1, shown);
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

std::string map_report(const application_map& map) {
    std::string text = "Application map: ";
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
        text += shown_path(missing.name);
        text += ", called from\n";
        for (const call_site& site : missing.called_from) {
            text += "    ";
            text += shown_path(map.programs[site.program].file);
            text += ' ';
            add_line_number(text, map.programs[site.program].facts.calls[site.call].line);
            text += '\n';
        }
    }
    add_none(text, map.missing.empty());

    add_heading(text, "Entry points");
    for (const std::size_t p : map.entry_points) {
        text += "  ";
        text += shown_path(map.programs[p].file);
        text += '\n';
    }
    add_none(text, map.entry_points.empty());

    add_heading(text, "Call tree");
    std::set<block_key> shown;
    for (const std::size_t p : map.entry_points) {
        text += "  ";
        text += shown_path(map.programs[p].file);
        text += '\n';
        shown.insert({p, 0});
        add_tree(text, map, {p, 0}, 2, shown);
    }
    add_none(text, map.entry_points.empty());

    add_heading(text, "Targets named by a macro or an expression");
    bool any_dynamic = false;
    for (const mapped_program& program : map.programs) {
        for (const dynamic_fact& target : program.facts.dynamic) {
            text += "  ";
            text += shown_path(program.file);
            text += ' ';
            add_line_number(text, target.line);
            text += ": ";
            text += target.command;
            text += ' ';
            text += shown_path(target.text);
            text += '\n';
            any_dynamic = true;
        }
    }
    add_none(text, !any_dynamic);

    add_heading(text, "Never called");
    for (const program_block& block : map.never_called) {
        text += "  ";
        text += block_text(map, block.program, block.block);
        text += '\n';
    }
    add_none(text, map.never_called.empty());

    add_heading(text, "Files used");
    for (const file_use& file : map.files_used) {
        text += "  ";
        text += shown_path(file.name);
        text += " (";
        text += kind_word(file.kind);
        text += "): ";
        for (std::size_t i = 0; i < file.used_by.size(); ++i) {
            if (i > 0) text += ", ";
            text += shown_path(map.programs[file.used_by[i]].file);
        }
        text += '\n';
    }
    add_none(text, map.files_used.empty());

    add_heading(text, "Programs");
    for (const mapped_program& program : map.programs) {
        text += "  ";
        text += shown_path(program.file);
        text += "  ";
        text += status_word(program.status);
        if (!program.message.empty()) {
            text += ": ";
            text += program.message;
        }
        text += '\n';
    }
    add_none(text, map.programs.empty());
    return text;
}

}  // namespace keldrave
