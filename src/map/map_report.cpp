// keldrave-map.txt: the map for a reader. What is missing comes first: the
// programs, the functions no program defines and the files not on the
// disk; then the entry points and the call tree from each, the targets
// named by a macro, what no entry point reaches, the files used with what
// their headers hold, and how each program's run ended.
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

void add_count(map_text& text, std::uint64_t count, std::string_view one, std::string_view many) {
    append_number(text, count);
    text += ' ';
    text += count == 1 ? one : many;
}

// A name or text of a program as the report shows it: as stored, or read in
// the map's code page when the run was given one.
void append_program_text(map_text& text, std::string_view name, const application_map& map) {
    if (!map.page) {
        append_shown(text, name);
        return;
    }
    std::string scratch;
    append_shown(text, utf8_reading(name, *map.page, scratch));
}

void add_call(map_text& text, const call_fact& call, const application_map& map) {
    switch (call.kind) {
        case call_kind::do_command:
            text += "DO "sv;
            append_program_text(text, call.name, map);
            if (call.with) text += " WITH ..."sv;
            return;
        case call_kind::name_call:
            append_program_text(text, call.name, map);
            text += "()"sv;
            return;
        case call_kind::set_procedure:
            text += "SET PROCEDURE TO "sv;
            append_program_text(text, call.name, map);
            return;
        case call_kind::on_error:
        case call_kind::on_escape:
        case call_kind::on_key:
            text += call.kind == call_kind::on_error    ? "ON ERROR DO "sv
                    : call.kind == call_kind::on_escape ? "ON ESCAPE DO "sv
                                                        : "ON KEY DO "sv;
            append_program_text(text, call.name, map);
            if (call.with) text += " WITH ..."sv;
            return;
    }
}

void add_block(map_text& text, const application_map& map, std::size_t program, std::uint32_t block) {
    const mapped_program& p = map.programs[program];
    if (block != 0) {
        text += "PROCEDURE "sv;
        append_program_text(text, block_name(p, block), map);
        text += " in "sv;
    }
    append_shown(text, p.file);
}

void add_target(map_text& text, const application_map& map, const call_target& target) {
    switch (target.kind) {
        case target_kind::program: append_shown(text, map.programs[target.program].file); return;
        case target_kind::procedure: add_block(text, map, target.program, target.block); return;
        case target_kind::missing: text += "MISSING"sv; return;
        case target_kind::array: text += "an array element"sv; return;
    }
}

void add_line_number(map_text& text, std::uint64_t line) {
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

// The call tree's walk: which blocks have had their calls written.
struct tree_walk {
    const application_map& map;
    const block_row& blocks;
    map_text& out;
    std::vector<bool> shown = std::vector<bool>(blocks.has_calls.size(), false);

    // The calls of one block, each followed by the calls of the block it runs
    // the first time that block is met; a block met again is not repeated.
    void add_tree(std::size_t program, std::uint32_t block, std::size_t depth) {
        const std::vector<call_fact>& calls = map.programs[program].facts.calls;
        for (std::size_t c = 0; c < calls.size(); ++c) {
            const call_fact& call = calls[c];
            const call_target& target = map.targets[program][c];
            if (call.block != block || target.kind == target_kind::array) continue;
            // An unresolved function is listed apart, not in the tree.
            if (target.kind == target_kind::missing && call.kind == call_kind::name_call) continue;
            map_text& text = out;
            text.append(2 * depth, ' ');
            add_line_number(text, call.line);
            text += ": "sv;
            add_call(text, call, map);
            text += " -> "sv;
            add_target(text, map, target);
            // A procedure file's procedures are run one by one; SET PROCEDURE
            // runs none of its lines.
            const bool runs = call.kind != call_kind::set_procedure &&
                              (target.kind == target_kind::program || target.kind == target_kind::procedure);
            const std::uint32_t to = target.kind == target_kind::procedure ? target.block : 0;
            if (!runs || to >= blocks.blocks(target.program) || !blocks.has_calls[blocks.first[target.program] + to]) {
                text += '\n';
            } else if (shown[blocks.first[target.program] + to]) {
                text += " (see above)\n"sv;
            } else {
                text += '\n';
                shown[blocks.first[target.program] + to] = true;
                add_tree(target.program, to, depth + 1);
            }
        }
    }

    // The tree from entry point `p`.
    void add_entry(std::size_t p) {
        map_text& text = out;
        text += "  "sv;
        append_shown(text, map.programs[p].file);
        text += '\n';
        shown[blocks.first[p]] = true;
        add_tree(p, 0, 2);
    }
};

void add_heading(map_text& text, std::string_view heading) {
    text += '\n';
    text += heading;
    text += '\n';
}

void add_none(map_text& text, bool empty) {
    if (empty) text += "  (none)\n"sv;
}

std::size_t absent_files(const application_map& map) {
    std::size_t absent = 0;
    for (const file_use& file : map.files_used) absent += file.on_disk ? 0U : 1U;
    return absent;
}

// "  NAME (KIND): FILE, FILE": a file used and the programs that use it.
void add_file_use(map_text& text, const application_map& map, const file_use& file) {
    text += "  "sv;
    append_program_text(text, file.name, map);
    text += " ("sv;
    text += kind_word(file.kind);
    text += "): "sv;
    for (std::size_t i = 0; i < file.used_by.size(); ++i) {
        if (i > 0) text += ", "sv;
        append_shown(text, map.programs[file.used_by[i]].file);
    }
    text += '\n';
}

// Where a file used is on the disk, and what its header holds.
void add_file_data(map_text& text, const application_map& map, const file_use& file) {
    if (file.spellings.size() > 1 || (file.spellings.size() == 1 && file.spellings[0] != file.name)) {
        text += "    written "sv;
        for (std::size_t i = 0; i < file.spellings.size(); ++i) {
            if (i > 0) text += ", "sv;
            append_program_text(text, file.spellings[i], map);
        }
        text += '\n';
    }
    text += "    "sv;
    if (!file.on_disk) {
        text += "absent\n"sv;
        return;
    }
    text += "on disk: "sv;
    append_shown(text, *file.on_disk);
    text += '\n';
    if (!file.damaged.empty()) {
        text += "    damaged: "sv;
        text += file.damaged;
        text += '\n';
    }
    if (file.records) {
        text += "    "sv;
        add_count(text, *file.records, "record", "records");
        text += file.fields.empty() ? "\n"sv : ", fields:"sv;
        for (std::size_t i = 0; i < file.fields.size(); ++i) {
            const data_field& field = file.fields[i];
            text += i > 0 ? ", "sv : " "sv;
            append_program_text(text, field.name, map);
            text += ' ';
            append_shown(text, std::string_view(&field.type, 1));
            text += ' ';
            append_number(text, field.width);
            if (field.decimals != 0) {
                text += '.';
                append_number(text, field.decimals);
            }
        }
        if (!file.fields.empty()) text += '\n';
    }
    if (file.key) {
        text += "    key: "sv;
        append_program_text(text, *file.key, map);
        text += '\n';
    }
}

void add_head(map_text& text, const application_map& map) {
    text += "Application map: "sv;
    add_count(text, map.programs.size(), "program", "programs");
    text += ", "sv;
    add_count(text, map.entry_points.size(), "entry point", "entry points");
    text += ", "sv;
    add_count(text, map.missing.size(), "missing program", "missing programs");
    text += ", "sv;
    add_count(text, map.unresolved.size(), "unresolved function", "unresolved functions");
    text += ", "sv;
    add_count(text, map.files_used.size(), "file used", "files used");
    text += ", "sv;
    add_count(text, absent_files(map), "absent", "absent");
    text += '\n';
    add_heading(text, "Missing programs");
}

void add_missing(map_text& text, const application_map& map, const missing_program& missing) {
    text += "  "sv;
    append_program_text(text, missing.name, map);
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

// The functions no program defines and the files not on the disk, beside
// the missing programs.
void add_missing_rest(map_text& out, const application_map& map) {
    map_text& text = out;
    add_none(text, map.missing.empty());
    add_heading(text, "Unresolved functions");
    for (const missing_program& function : map.unresolved) {
        add_missing(text, map, function);
    }
    add_none(text, map.unresolved.empty());
    add_heading(text, "Absent files");
    for (const file_use& file : map.files_used) {
        if (file.on_disk) continue;
        add_file_use(text, map, file);
    }
    add_none(text, absent_files(map) == 0);
}

void add_middle(map_text& text, const application_map& map) {
    add_heading(text, "Entry points");
    for (const std::size_t p : map.entry_points) {
        text += "  "sv;
        append_shown(text, map.programs[p].file);
        text += '\n';
    }
    add_none(text, map.entry_points.empty());
    add_heading(text, "Call tree");
}

void add_rest(map_text& out, const application_map& map) {
    map_text& text = out;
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
            append_program_text(text, target.text, map);
            text += '\n';
            any_dynamic = true;
        }
    }
    add_none(text, !any_dynamic);

    add_heading(text, "Not reached from an entry point");
    for (const program_block& block : map.never_called) {
        text += "  "sv;
        add_block(text, map, block.program, block.block);
        text += '\n';
    }
    add_none(text, map.never_called.empty());

    add_heading(text, "Files used");
    for (const file_use& file : map.files_used) {
        add_file_use(text, map, file);
        add_file_data(text, map, file);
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

}  // namespace

bool write_map_report(const application_map& map, output& to) {
    map_text out(to);
    map_text& text = out;
    add_head(text, map);
    for (const missing_program& missing : map.missing) {
        add_missing(text, map, missing);
    }
    add_missing_rest(out, map);
    add_middle(out, map);
    const block_row blocks(map);
    tree_walk walk{map, blocks, out};
    for (const std::size_t p : map.entry_points) walk.add_entry(p);
    add_rest(out, map);
    return out.finish();
}

std::string map_report(const application_map& map) {
    return written_text([&](output& to) { return write_map_report(map, to); });
}

}  // namespace keldrave
