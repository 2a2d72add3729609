// keldrave-map.json: the facts of every program and their resolution, in
// the versioned format docs/keldrave-map.schema.json describes. Each fact
// is an object on a line of its own. A map holds tens of thousands of
// facts, so the document is written as it goes rather than built as a tree
// first.
#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "keldrave/keldrave.h"
#include "map/json_string.h"
#include "map/map_names.h"
#include "map/map_text.h"

namespace keldrave {

namespace {

using namespace std::string_view_literals;

constexpr call_kind CALL_KINDS[] = {call_kind::do_command, call_kind::name_call, call_kind::set_procedure,
                                    call_kind::on_error,   call_kind::on_escape, call_kind::on_key};

// What most facts repeat, written once as JSON: each program's id, and the
// members a call's kind and WITH give.
struct json_pieces {
    explicit json_pieces(const application_map& map) {
        ids.reserve(map.programs.size());
        for (std::size_t p = 0; p < map.programs.size(); ++p) {
            std::string& id = ids.emplace_back("\"p");
            append_number(id, p);
            id += '"';
        }
        for (const call_kind kind : CALL_KINDS) {
            for (const bool with : {false, true}) {
                std::string& members = kind_with[index(kind, with)];
                members = ",\"kind\":\"";
                members += kind_word(kind);
                members += with ? "\",\"with\":true" : "\",\"with\":false";
            }
        }
    }
    static std::size_t index(call_kind kind, bool with) { return static_cast<std::size_t>(kind) * 2 + (with ? 1 : 0); }

    std::vector<std::string> ids;
    std::array<std::string, std::size(CALL_KINDS) * 2> kind_with;  // ,"kind":"...","with":...
};

// The document's text, on its way to the output.
class json_text {
public:
    json_text(map_text& out, const json_pieces& pieces, code_page page) : out_(out), pieces_(pieces), page_(page) {}

    // The id of program `program`, which every reference to it uses.
    void id(std::size_t program) { out_ += pieces_.ids[program]; }
    // A call's "kind" and "with" members, with the comma before them.
    void kind_and_with(call_kind kind, bool with) { out_ += pieces_.kind_with[json_pieces::index(kind, with)]; }

    // A name or text of a program, read in the map's code page.
    void string(std::string_view text) { escaped(text, append_json_text); }
    // A path of the run's files.
    void path(std::string_view text) { escaped(text, append_json_path); }
    // Punctuation and keys, which need no escape.
    void raw(std::string_view text) { out_ += text; }
    void number(std::uint64_t value) { append_number(out_, value); }
    void boolean(bool value) { raw(value ? "true"sv : "false"sv); }
    void null() { raw("null"sv); }

private:
    // Most names and paths are printable ASCII and go between quotes as
    // they stand; the rest are made a JSON string by `append`.
    void escaped(std::string_view text, void (*append)(std::string&, std::string_view, code_page)) {
        if (stands_in_json_string(text)) {
            out_ += '"';
            out_ += text;
            out_ += '"';
            return;
        }
        scratch_.clear();
        append(scratch_, text, page_);
        out_ += scratch_;
    }

    map_text& out_;
    const json_pieces& pieces_;
    code_page page_;
    std::string scratch_;  // a text that needs escapes or another reading
};

// The procedure a fact stands in: null for the main program.
void block_value(json_text& j, const mapped_program& program, std::uint32_t block) {
    const std::string_view procedure = block_name(program, block);
    if (procedure.empty()) {
        j.null();
    } else {
        j.string(procedure);
    }
}

// The procedure a fact stands in, as its member "in"; none for the main
// program.
void in_member(json_text& j, const mapped_program& program, std::uint32_t block) {
    const std::string_view procedure = block_name(program, block);
    if (procedure.empty()) return;
    j.raw(",\"in\":");
    j.string(procedure);
}

void target_value(json_text& j, const application_map& map, const call_target& target) {
    j.raw("{\"kind\":\"");
    j.raw(kind_word(target.kind));
    if (target.kind == target_kind::program || target.kind == target_kind::procedure) {
        const mapped_program& program = map.programs[target.program];
        j.raw("\",\"program\":");
        j.id(target.program);
        j.raw(",\"procedure\":");
        if (target.kind == target_kind::procedure) {
            block_value(j, program, target.block);
        } else {
            j.null();
        }
        j.raw("}");
        return;
    }
    j.raw("\"}");
}

// An INDEX ON key, as its member "key"; none for other commands.
void key_member(json_text& j, const std::string& key) {
    if (key.empty()) return;
    j.raw(",\"key\":");
    j.string(key);
}

void string_list(json_text& j, const std::vector<std::string>& list) {
    j.raw("[");
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) j.raw(", ");
        j.string(list[i]);
    }
    j.raw("]");
}

// What the header of a file on disk holds: a database's records and
// fields, an index's key, or why the header cannot be trusted.
void data_members(json_text& j, const file_use& file) {
    if (file.records) {
        j.raw(",\"records\":");
        j.number(*file.records);
        j.raw(",\"fields\":[");
        for (std::size_t i = 0; i < file.fields.size(); ++i) {
            const data_field& field = file.fields[i];
            j.raw(i > 0 ? ",{\"name\":"sv : "{\"name\":"sv);
            j.string(field.name);
            j.raw(",\"type\":");
            j.string(std::string_view(&field.type, 1));
            j.raw(",\"width\":");
            j.number(field.width);
            j.raw(",\"decimals\":");
            j.number(field.decimals);
            j.raw("}");
        }
        j.raw("]");
    }
    if (file.key) {
        j.raw(",\"key\":");
        j.string(*file.key);
    }
    if (!file.damaged.empty()) {
        j.raw(",\"damaged\":");
        j.string(file.damaged);
    }
}

// How deep a list of objects stands: the text that opens each of its
// objects on a line of its own, and the indentation of its close.
struct list_depth {
    std::string_view opening;
    std::string_view close;
};
constexpr list_depth TOP_LIST{"    {", "  "};              // a list of the document
constexpr list_depth PROGRAM_LIST{"        {", "      "};  // a list of a program object

// Object i of a list of `count` objects; `write` writes its members.
template <typename Write>
void object_item(json_text& j, std::size_t i, std::size_t count, const list_depth& depth, Write write) {
    j.raw(depth.opening);
    write(i);
    j.raw(i + 1 < count ? "},\n"sv : "}\n"sv);
}

// A list of objects, one a line; `write` writes the members of object i.
template <typename Write>
void object_list(json_text& j, std::size_t count, const list_depth& depth, Write write) {
    if (count == 0) {
        j.raw("[]");
        return;
    }
    j.raw("[\n");
    for (std::size_t i = 0; i < count; ++i) object_item(j, i, count, depth, write);
    j.raw(depth.close);
    j.raw("]");
}

void program_value(json_text& j, const application_map& map, std::size_t p) {
    const mapped_program& program = map.programs[p];
    const program_facts& facts = program.facts;
    j.raw("{\n      \"id\": ");
    j.id(p);
    j.raw(",\n      \"file\": ");
    j.path(program.file);
    j.raw(",\n      \"source\": ");
    j.path(program.source);
    j.raw(",\n      \"status\": ");
    j.string(status_word(program.status));
    j.raw(",\n      \"message\": ");
    j.string(program.message);
    j.raw(",\n      \"procedures\": ");
    string_list(j, facts.procedures);
    j.raw(",\n      \"calls\": ");
    object_list(j, facts.calls.size(), PROGRAM_LIST, [&](std::size_t c) {
        const call_fact& call = facts.calls[c];
        j.raw("\"name\":");
        j.string(call.name);
        j.raw(",\"line\":");
        j.number(call.line);
        j.kind_and_with(call.kind, call.with);
        in_member(j, program, call.block);
        j.raw(",\"resolved\":");
        target_value(j, map, map.targets[p][c]);
    });
    j.raw(",\n      \"files\": ");
    object_list(j, facts.files.size(), PROGRAM_LIST, [&](std::size_t f) {
        const file_fact& file = facts.files[f];
        j.raw("\"name\":");
        j.string(file.name);
        j.raw(",\"kind\":");
        j.string(kind_word(file.kind));
        j.raw(",\"command\":");
        j.string(file.command);
        key_member(j, file.key);
        j.raw(",\"line\":");
        j.number(file.line);
        in_member(j, program, file.block);
    });
    j.raw(",\n      \"dynamic\": ");
    object_list(j, facts.dynamic.size(), PROGRAM_LIST, [&](std::size_t d) {
        const dynamic_fact& target = facts.dynamic[d];
        j.raw("\"command\":");
        j.string(target.command);
        j.raw(",\"text\":");
        j.string(target.text);
        key_member(j, target.key);
        j.raw(",\"line\":");
        j.number(target.line);
        in_member(j, program, target.block);
    });
    j.raw(",\n      \"arrays\": ");
    string_list(j, facts.arrays);
    j.raw("\n    }");
}

// The members of a missing program or an unresolved function.
void missing_members(json_text& j, const missing_program& missing) {
    j.raw("\"name\":");
    j.string(missing.name);
    j.raw(",");
    j.raw("\"called_from\":");
    j.raw("[");
    for (std::size_t i = 0; i < missing.called_from.size(); ++i) {
        const call_site& site = missing.called_from[i];
        j.raw(i > 0 ? ",{\"program\":"sv : "{\"program\":"sv);
        j.id(site.program);
        j.raw(",\"line\":");
        j.number(site.line);
        j.raw("}");
    }
    j.raw("]");
}

// The document's members one after another, each long list written a
// piece at a time.
void write_document(json_text& j, const application_map& map) {
    j.raw("{\n  \"format\": \"keldrave-map\",\n  \"version\": 2,\n  \"programs\": ");
    j.raw(map.programs.empty() ? "[]"sv : "[\n"sv);
    for (std::size_t p = 0; p < map.programs.size(); ++p) {
        j.raw("    ");
        program_value(j, map, p);
        j.raw(p + 1 < map.programs.size() ? ",\n"sv : "\n"sv);
    }
    if (!map.programs.empty()) j.raw("  ]");
    j.raw(",\n  \"entry_points\": [");
    for (std::size_t i = 0; i < map.entry_points.size(); ++i) {
        j.raw(i > 0 ? ",\n    "sv : "\n    "sv);
        j.id(map.entry_points[i]);
    }
    j.raw(map.entry_points.empty() ? "]"sv : "\n  ]"sv);
    j.raw(",\n  \"missing\": ");
    object_list(j, map.missing.size(), TOP_LIST, [&](std::size_t m) { missing_members(j, map.missing[m]); });
    j.raw(",\n  \"unresolved\": ");
    object_list(j, map.unresolved.size(), TOP_LIST, [&](std::size_t u) { missing_members(j, map.unresolved[u]); });
    j.raw(",\n  \"not_reached\": ");
    object_list(j, map.never_called.size(), TOP_LIST, [&](std::size_t n) {
        const program_block& block = map.never_called[n];
        j.raw("\"program\":");
        j.id(block.program);
        j.raw(",\"procedure\":");
        block_value(j, map.programs[block.program], block.block);
    });
    j.raw(",\n  \"files_used\": ");
    object_list(j, map.files_used.size(), TOP_LIST, [&](std::size_t f) {
        const file_use& file = map.files_used[f];
        j.raw("\"name\":");
        j.string(file.name);
        j.raw(",\"kind\":");
        j.string(kind_word(file.kind));
        j.raw(",\"spellings\":");
        string_list(j, file.spellings);
        j.raw(",\"used_by\":[");
        for (std::size_t i = 0; i < file.used_by.size(); ++i) {
            if (i > 0) j.raw(",");
            j.id(file.used_by[i]);
        }
        j.raw("],\"on_disk\":");
        if (file.on_disk) {
            j.path(*file.on_disk);
        } else {
            j.null();
        }
        data_members(j, file);
    });
    j.raw("\n}\n");
}

}  // namespace

bool write_map_json(const application_map& map, output& to) {
    map_text out(to);
    const json_pieces pieces(map);
    json_text j(out, pieces, map.page.value_or(code_page::cp437));
    write_document(j, map);
    return out.finish();
}

std::string map_json(const application_map& map) {
    return written_text([&](output& to) { return write_map_json(map, to); });
}

}  // namespace keldrave
