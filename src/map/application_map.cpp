// The application map: every call resolved as FoxBASE finds its target
// when the program runs, the entry points, the missing programs, the
// procedures and programs no entry point reaches, and the files used.
#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"
#include "map/map_building.h"
#include "map/map_names.h"

namespace keldrave {

namespace {

// DOS keeps eight characters of a file name: a longer name finds the file
// that holds its first eight.
constexpr std::size_t FILE_NAME_CHARACTERS = 8;

// What the resolution looks names up in.
struct name_tables {
    std::unordered_map<std::string, std::size_t> program_by_stem;  // the first program of each stem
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

// How many tasks `run` shares `count` items out to: one at least, and no
// task without an item.
std::size_t ranges_for(std::size_t count, const side_by_side& run) {
    return std::clamp<std::size_t>(run.tasks, 1, std::max<std::size_t>(count, 1));
}

// Runs `each(r, p)` for every program p of range r, the ranges of `count`
// programs side by side.
template <typename Each>
void in_ranges(std::size_t count, std::size_t ranges, const side_by_side& run, const Each& each) {
    std::vector<std::function<void()>> tasks;
    for (std::size_t r = 0; r < ranges; ++r) {
        tasks.emplace_back([&each, r, ranges, count] {
            for (std::size_t p = count * r / ranges; p < count * (r + 1) / ranges; ++p) each(r, p);
        });
    }
    run.run(tasks);
}

// The tables, each program's procedures in ranges of programs side by
// side; the arrays and the procedure files are gathered in program order.
name_tables make_tables(const std::vector<mapped_program>& programs, const side_by_side& run) {
    name_tables t;
    const std::size_t count = programs.size();
    for (std::size_t p = 0; p < count; ++p) t.program_by_stem.try_emplace(file_stem(programs[p].file), p);
    t.procedure_by_name.resize(count);
    struct range_names {
        std::vector<std::string> arrays;
        std::vector<std::string> procedure_files;  // as the SET PROCEDURE TO lines name them
    };
    std::vector<range_names> named(ranges_for(count, run));
    in_ranges(count, named.size(), run, [&](std::size_t r, std::size_t p) {
        const program_facts& facts = programs[p].facts;
        for (std::size_t k = 0; k < facts.procedures.size(); ++k) {
            t.procedure_by_name[p].try_emplace(folded(facts.procedures[k]), static_cast<std::uint32_t>(k + 1));
        }
        for (const std::string& array : facts.arrays) named[r].arrays.push_back(folded(array));
        for (const call_fact& call : facts.calls) {
            if (call.kind == call_kind::set_procedure) named[r].procedure_files.push_back(folded(call.name));
        }
    });
    for (const range_names& range : named) {
        t.arrays.insert(range.arrays.begin(), range.arrays.end());
        for (const std::string& name : range.procedure_files) {
            std::size_t target = 0;
            if (find_program(t, name, target) &&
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

// What a range of programs finds while its calls are resolved: the names
// it has resolved so far outside their programs, and its missing programs
// and files used in the order it meets them. Ranges are merged in program
// order, which gives the lists of the whole application.
struct range_findings {
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    struct known_name {
        call_target target;
        std::size_t missing = NONE;  // where the name stands in `missing`, once a call of it is missing
    };
    std::unordered_map<std::string, known_name> known;
    std::vector<missing_program> missing;
    std::unordered_map<std::string, std::size_t> missing_index;
    std::vector<file_use> files;
    std::unordered_map<std::string, std::size_t> file_index;

    // Where the missing program `name` stands in `missing`.
    std::size_t missing_at(const std::string& name) {
        const auto [at, added] = missing_index.try_emplace(name, missing.size());
        if (added) missing.push_back({name, {}});
        return at->second;
    }
};

// A call's target, from its program's procedures and, for the rest, from
// the names resolved so far; a missing call is added to its missing program.
call_target resolve(const name_tables& t, std::size_t program, std::size_t c, const call_fact& call,
                    range_findings& found) {
    const std::string name = folded(call.name);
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
        known = found.known.emplace(name, range_findings::known_name{resolve_in_application(t, name)}).first;
    }
    target = known->second.target;
    if (target.kind != target_kind::missing) return target;
    if (call.kind == call_kind::name_call && t.arrays.contains(name)) {
        target.kind = target_kind::array;
        return target;
    }
    if (known->second.missing == range_findings::NONE) known->second.missing = found.missing_at(name);
    found.missing[known->second.missing].called_from.push_back({program, c, call.line});
    return target;
}

// Files are told apart by their name and their kind.
std::string file_key(const std::string& name, file_kind kind) {
    std::string key = name;
    key += '\0';
    key += static_cast<char>(kind);
    return key;
}

// The files a program uses, added to its range's.
void add_files(const mapped_program& program, std::size_t p, range_findings& found) {
    for (const file_fact& file : program.facts.files) {
        std::string name = folded(file.name);
        const auto [index, added] = found.file_index.try_emplace(file_key(name, file.kind), found.files.size());
        if (added) found.files.push_back({std::move(name), file.kind, {}});
        std::vector<std::size_t>& by = found.files[index->second].used_by;
        if (by.empty() || by.back() != p) by.push_back(p);
    }
}

// The application's entries, merged from its ranges' in program order: an
// entry met in several ranges gets their places one range after another.
// A program is in one range only, so no place is listed twice. The entries
// are ordered first; each one's places are then gathered into room made
// for all of them, the entries side by side.
template <typename Entry, typename List, typename Key, typename Places>
std::vector<Entry> merged_in_order(std::vector<range_findings>& ranges, List list, Key key, Places places,
                                   const side_by_side& run) {
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> met;  // per entry: (range, place in it)
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const std::vector<Entry>& entries = list(ranges[r]);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto [at, added] = index.try_emplace(key(entries[i]), met.size());
            if (added) met.emplace_back();
            met[at->second].emplace_back(r, i);
        }
    }
    std::vector<Entry> merged(met.size());
    const std::size_t tasks = ranges_for(met.size(), run);
    std::vector<std::function<void()>> merging;
    for (std::size_t t = 0; t < tasks; ++t) {
        merging.emplace_back([&, t] {
            for (std::size_t e = t; e < met.size(); e += tasks) {
                std::size_t total = 0;
                for (const auto& [r, i] : met[e]) total += places(list(ranges[r])[i]).size();
                const auto& [r0, i0] = met[e].front();
                merged[e] = std::move(list(ranges[r0])[i0]);
                auto& to = places(merged[e]);
                to.reserve(total);
                for (std::size_t k = 1; k < met[e].size(); ++k) {
                    const auto& from = places(list(ranges[met[e][k].first])[met[e][k].second]);
                    to.insert(to.end(), from.begin(), from.end());
                }
            }
        });
    }
    run.run(merging);
    return merged;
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
// procedures are looked at one by one.
std::vector<program_block> never_called(const application_map& map) {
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
        for (std::size_t c = 0; c < calls.size(); ++c) {
            if (calls[c].block != from.block) continue;
            const call_target& target = map.targets[from.program][c];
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

application_map resolve_calls(std::vector<mapped_program> programs, const side_by_side& run) {
    application_map map;
    map.programs = std::move(programs);
    const name_tables tables = make_tables(map.programs, run);
    const std::size_t count = map.programs.size();
    map.targets.resize(count);
    // The calls are resolved in ranges of programs, each range with the
    // names it has resolved so far: where a name goes outside its program
    // is the same for every range.
    std::vector<range_findings> found(ranges_for(count, run));
    in_ranges(count, found.size(), run, [&](std::size_t r, std::size_t p) {
        const std::vector<call_fact>& calls = map.programs[p].facts.calls;
        map.targets[p].reserve(calls.size());
        for (std::size_t c = 0; c < calls.size(); ++c) map.targets[p].push_back(resolve(tables, p, c, calls[c], found[r]));
        add_files(map.programs[p], p, found[r]);
    });
    map.missing = merged_in_order<missing_program>(
        found, [](range_findings& f) -> std::vector<missing_program>& { return f.missing; },
        [](const missing_program& m) { return m.name; },
        [](missing_program& m) -> std::vector<call_site>& { return m.called_from; }, run);
    map.files_used = merged_in_order<file_use>(
        found, [](range_findings& f) -> std::vector<file_use>& { return f.files; },
        [](const file_use& f) { return file_key(f.name, f.kind); },
        [](file_use& f) -> std::vector<std::size_t>& { return f.used_by; }, run);
    return map;
}

void find_entry_points(application_map& map) { map.entry_points = entry_points(map); }

void find_never_called(application_map& map) { map.never_called = never_called(map); }

void complete_map(application_map& map) {
    find_entry_points(map);
    find_never_called(map);
}

application_map map_application(std::vector<mapped_program> programs, const side_by_side& run) {
    application_map map = resolve_calls(std::move(programs), run);
    complete_map(map);
    return map;
}

application_map map_application(std::vector<mapped_program> programs) {
    const side_by_side one_after_another{1, [](std::vector<std::function<void()>>& tasks) {
                                             for (const std::function<void()>& task : tasks) task();
                                         }};
    return map_application(std::move(programs), one_after_another);
}

}  // namespace keldrave
