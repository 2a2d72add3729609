// The application map: every call resolved as FoxBASE finds its target
// when the program runs, the entry points, the missing programs, the
// procedures and programs no entry point reaches, and the files used.
#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data_files/dbf_header.h"
#include "data_files/ndx_header.h"
#include "keldrave/keldrave.h"
#include "map/files_on_disk.h"
#include "map/files_used.h"
#include "map/line_targets.h"
#include "map/map_names.h"
#include "run/messages.h"

namespace keldrave {

namespace {

// DOS keeps eight characters of a file name: a longer name finds the file
// that holds its first eight.
constexpr std::size_t FILE_NAME_CHARACTERS = 8;

// What the resolution looks names up in.
struct name_tables {
    std::unordered_map<std::string, std::size_t> program_by_stem;                   // the first program of each stem
    std::vector<std::unordered_map<std::string, std::uint32_t>> procedure_by_name;  // per program
    std::vector<std::size_t> procedure_files;  // programs a SET PROCEDURE TO names, in the order they are named
    std::unordered_set<std::string> arrays;    // every array a DIMENSION line declares
};

// The program a name runs: the one whose file name is the name.
bool find_program(const name_tables& t, const std::string& name, std::size_t& program) {
    auto found = t.program_by_stem.find(name);
    if (found == t.program_by_stem.end() && name.size() > FILE_NAME_CHARACTERS) {
        found = t.program_by_stem.find(name.substr(0, FILE_NAME_CHARACTERS));
    }
    if (found == t.program_by_stem.end()) return false;
    program = found->second;
    return true;
}

bool find_procedure(const name_tables& t, std::size_t program, const std::string& name, std::uint32_t& block) {
    const auto& procedures = t.procedure_by_name[program];
    const auto found = procedures.find(name);
    if (found == procedures.end()) return false;
    block = found->second;
    return true;
}

// The name a call looks its target up by: case-folded, without the
// extension it may write (DO listar.prg runs LISTAR).
std::string lookup_name(const call_fact& call) { return folded(without_extension(call.name)); }

// The tables, and the programs a SET PROCEDURE TO names, in the order
// they are first named.
name_tables make_tables(const std::vector<mapped_program>& programs) {
    name_tables t;
    for (std::size_t p = 0; p < programs.size(); ++p) t.program_by_stem.try_emplace(file_stem(programs[p].file), p);
    t.procedure_by_name.resize(programs.size());
    for (std::size_t p = 0; p < programs.size(); ++p) {
        const program_facts& facts = programs[p].facts;
        for (std::size_t k = 0; k < facts.procedures.size(); ++k) {
            t.procedure_by_name[p].try_emplace(folded(facts.procedures[k]), static_cast<std::uint32_t>(k + 1));
        }
        for (const std::string& array : facts.arrays) t.arrays.insert(folded(array));
    }
    for (const mapped_program& program : programs) {
        for (const call_fact& call : program.facts.calls) {
            std::size_t target = 0;
            if (call.kind == call_kind::set_procedure && find_program(t, lookup_name(call), target) &&
                std::find(t.procedure_files.begin(), t.procedure_files.end(), target) == t.procedure_files.end()) {
                t.procedure_files.push_back(target);
            }
        }
    }
    return t;
}

// Where a name goes by the rules that do not depend on the calling
// program: a procedure file's procedure, else a program, else nowhere.
call_target resolve_in_application(const name_tables& t, const std::string& name) {
    call_target target;
    for (const std::size_t file : t.procedure_files) {
        if (find_procedure(t, file, name, target.block)) {
            target.kind = target_kind::procedure;
            target.program = file;
            return target;
        }
    }
    if (find_program(t, name, target.program)) target.kind = target_kind::program;
    return target;
}

// What the resolution finds as it goes: the names resolved so far outside
// their programs, and the missing programs and unresolved functions in the
// order they are met.
struct findings {
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    struct known_name {
        call_target target;
        bool array = false;             // a DIMENSION line declares it
        std::size_t missing = NONE;     // where the name stands in `missing`, once a program call of it is
        std::size_t unresolved = NONE;  // where it stands in `unresolved`, once a name call of it is
    };
    std::unordered_map<std::string, known_name> known;
    std::vector<missing_program> missing;
    std::unordered_map<std::string, std::size_t> missing_index;
    std::vector<missing_program> unresolved;

    // Where the missing program `name` stands in `missing`.
    std::size_t missing_at(const std::string& name) {
        const auto [at, added] = missing_index.try_emplace(name, missing.size());
        if (added) missing.push_back({name, {}});
        return at->second;
    }
};

// A call's target, from its program's procedures and, for the rest, from
// the names resolved so far; a missing call is added to its missing program.
call_target resolve(const name_tables& t, std::size_t program, std::size_t c, const call_fact& call, findings& found) {
    const std::string name = lookup_name(call);
    call_target target;
    if (call.kind == call_kind::set_procedure) {
        if (find_program(t, name, target.program)) {
            target.kind = target_kind::program;
        } else {
            found.missing[found.missing_at(name)].called_from.push_back({program, c, call.line});
        }
        return target;
    }
    if (find_procedure(t, program, name, target.block)) {
        target.kind = target_kind::procedure;
        target.program = program;
        return target;
    }
    auto known = found.known.find(name);
    if (known == found.known.end()) {
        known =
            found.known.emplace(name, findings::known_name{resolve_in_application(t, name), t.arrays.contains(name)})
                .first;
    }
    target = known->second.target;
    if (target.kind != target_kind::missing) return target;
    if (call.kind == call_kind::name_call && known->second.array) {
        target.kind = target_kind::array;
        return target;
    }
    if (call.kind == call_kind::name_call) {
        if (known->second.unresolved == findings::NONE) {
            known->second.unresolved = found.unresolved.size();
            found.unresolved.push_back({name, {}});
        }
        found.unresolved[known->second.unresolved].called_from.push_back({program, c, call.line});
        return target;
    }
    if (known->second.missing == findings::NONE) known->second.missing = found.missing_at(name);
    found.missing[known->second.missing].called_from.push_back({program, c, call.line});
    return target;
}

// What the header of a database or an index found on disk holds.
void read_data_header(file_use& file, const application_files& files) {
    const bool database = file.kind == file_kind::database;
    if ((!database && file.kind != file_kind::index) || !files.read_head) return;
    const std::optional<file_head> head = files.read_head(*file.on_disk, database ? DBF_HEADER_MAX : NDX_PAGE_BYTES);
    if (!head) {
        file.damaged = header_fault_text({header_damage::unreadable, {}});
        return;
    }
    if (database) {
        dbf_header header = read_dbf_header(head->bytes, head->size);
        if (header.fault.what != header_damage::none) {
            file.damaged = header_fault_text(header.fault);
            return;
        }
        file.records = header.record_count;
        for (dbf_field& field : header.fields) {
            file.fields.push_back({std::move(field.name), field.type, field.width, field.decimals});
        }
        return;
    }
    ndx_header header = read_ndx_header(head->bytes, head->size);
    if (header.fault.what != header_damage::none) {
        file.damaged = header_fault_text(header.fault);
        return;
    }
    file.key = std::move(header.key);
}

// The files the programs use, one entry per file and kind, each looked for
// among the run's files and, found, its header read.
std::vector<file_use> files_used(const std::vector<mapped_program>& programs, const application_files& files) {
    // A program names the same few files over and over; each spelling is
    // merged once for each program (looked for among the program's first
    // few, so that a program of many files costs no more than its files).
    constexpr std::size_t LOOKED_AMONG = 32;
    std::vector<file_naming> namings;
    for (std::size_t p = 0; p < programs.size(); ++p) {
        const std::size_t first = namings.size();
        for (const file_fact& file : programs[p].facts.files) {
            const auto named = namings.begin() + static_cast<std::ptrdiff_t>(first);
            const auto looked_end = namings.size() - first <= LOOKED_AMONG ? namings.end() : named + LOOKED_AMONG;
            const auto same = [&file](const file_naming& n) { return n.kind == file.kind && n.name == file.name; };
            if (std::any_of(named, looked_end, same)) continue;
            namings.push_back({file.name, file.kind, p});
        }
    }
    const file_locator locator({}, files.paths);
    // The programs' folders, each once: a file used by many programs is
    // looked for in each of their folders once.
    std::vector<std::string_view> folder_names;
    std::vector<std::size_t> folder_of_program(programs.size());
    {
        std::unordered_map<std::string_view, std::size_t> index;
        for (std::size_t p = 0; p < programs.size(); ++p) {
            const auto [at, added] = index.try_emplace(folder_of(programs[p].file), folder_names.size());
            if (added) folder_names.push_back(at->first);
            folder_of_program[p] = at->second;
        }
    }
    std::vector<std::size_t> taken_for(folder_names.size(), findings::NONE);  // the last file each folder was taken for
    std::vector<file_use> used;
    std::vector<std::string_view> folders;
    for (used_file& merged : merge_files_used(namings)) {
        file_use& file = used.emplace_back();
        file.name = std::move(merged.name);
        file.kind = merged.kind;
        file.spellings = std::move(merged.spellings);
        file.used_by = std::move(merged.used_by);
        folders.clear();
        for (const std::size_t p : file.used_by) {
            const std::size_t folder = folder_of_program[p];
            if (taken_for[folder] == used.size()) continue;
            taken_for[folder] = used.size();
            folders.push_back(folder_names[folder]);
        }
        for (const std::string& spelling : file.spellings) {
            if (const auto path = locator.find(spelling, file.kind, folders)) {
                file.on_disk = std::string(*path);
                break;
            }
        }
        if (file.on_disk) read_data_header(file, files);
    }
    return used;
}

// Programs that no other program calls, runs or names as its procedure file.
std::vector<std::size_t> entry_points(const application_map& map) {
    std::vector<bool> called(map.programs.size(), false);
    for (std::size_t p = 0; p < map.targets.size(); ++p) {
        for (const call_target& target : map.targets[p]) {
            const bool reaches = target.kind == target_kind::program || target.kind == target_kind::procedure;
            if (reaches && target.program != p) called[target.program] = true;
        }
    }
    std::vector<std::size_t> entries;
    for (std::size_t p = 0; p < called.size(); ++p) {
        if (!called[p]) entries.push_back(p);
    }
    return entries;
}

// The blocks that no call reaches from an entry point. A program named by
// a SET PROCEDURE TO is reached as a whole, its main program included: its
// procedures are looked at one by one. The calls of a program that has
// none outside its main program are not read again.
std::vector<program_block> never_called(const application_map& map, const std::vector<bool>& calls_in_procedures) {
    const std::size_t n = map.programs.size();
    std::vector<std::vector<bool>> reached(n);
    for (std::size_t p = 0; p < n; ++p) reached[p].assign(map.programs[p].facts.procedures.size() + 1, false);
    std::deque<program_block> waiting;
    const auto reach = [&](std::size_t p, std::uint32_t block) {
        if (block < reached[p].size() && !reached[p][block]) {
            reached[p][block] = true;
            waiting.push_back({p, block});
        }
    };
    for (const std::size_t p : map.entry_points) reach(p, 0);
    while (!waiting.empty()) {
        const program_block from = waiting.front();
        waiting.pop_front();
        const std::vector<call_fact>& calls = map.programs[from.program].facts.calls;
        const std::vector<call_target>& targets = map.targets[from.program];
        for (std::size_t c = 0; c < targets.size(); ++c) {
            if (calls_in_procedures[from.program] && calls[c].block != from.block) continue;
            const call_target& target = targets[c];
            if (target.kind == target_kind::program) reach(target.program, 0);
            if (target.kind == target_kind::procedure) reach(target.program, target.block);
        }
    }
    std::vector<program_block> never;
    for (std::size_t p = 0; p < n; ++p) {
        for (std::uint32_t block = 0; block < reached[p].size(); ++block) {
            if (!reached[p][block]) never.push_back({p, block});
        }
    }
    return never;
}

}  // namespace

program_status program_status_of(const result& r) {
    if (r.status != status_complete) return program_status::failed;
    return r.warning != warning::none ? program_status::warning : program_status::complete;
}

application_map map_application(std::vector<mapped_program> programs, const application_files& files) {
    application_map map;
    map.programs = std::move(programs);
    const name_tables tables = make_tables(map.programs);
    findings found;
    map.targets.resize(map.programs.size());
    std::vector<bool> calls_in_procedures(map.programs.size(), false);
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        const std::vector<call_fact>& calls = map.programs[p].facts.calls;
        map.targets[p].reserve(calls.size());
        for (std::size_t c = 0; c < calls.size(); ++c) {
            map.targets[p].push_back(resolve(tables, p, c, calls[c], found));
            if (calls[c].block != 0) calls_in_procedures[p] = true;
        }
    }
    map.missing = std::move(found.missing);
    map.unresolved = std::move(found.unresolved);
    map.files_used = files_used(map.programs, files);
    map.entry_points = entry_points(map);
    map.never_called = never_called(map, calls_in_procedures);
    return map;
}

}  // namespace keldrave
