// The --map mode on a small application: its map in the three files beside
// the sources, the report alone without -o, the JSON against its schema,
// the library giving the same bytes, and the command lines the mode takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "vocabulary/codes.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "support/json_reader.h"
#include "support/map_application.h"
#include "support/process.h"
#include "support/scratch_directory.h"

namespace keldrave::test {
namespace {

namespace fs = std::filesystem;
using json = json_value;

process_result keldrave(std::vector<std::string> args) {
    args.insert(args.begin(), keldrave_binary());
    return run_process(args);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The file of the program whose id is `id`.
std::string file_of(const json& map, const json& id) {
    for (const json& program : map["programs"].items()) {
        if (program["id"] == id) return program["file"].text();
    }
    return "no program " + id.text();
}

// The files of the programs whose ids `ids` holds.
std::vector<std::string> files_of(const json& map, const json& ids) {
    std::vector<std::string> files;
    for (const json& id : ids.items()) files.push_back(file_of(map, id));
    return files;
}

// A call as "KIND NAME [with] LINE -> TARGET", the target as
// "FILE:PROCEDURE", "FILE" or "missing".
std::vector<std::string> call_texts(const json& map, const json& program) {
    std::vector<std::string> texts;
    for (const json& call : program["calls"].items()) {
        const json& to = call["resolved"];
        std::string target = to["kind"].text();
        if (target == "program") target = file_of(map, to["program"]);
        if (target == "procedure") target = file_of(map, to["program"]) + ":" + to["procedure"].text();
        texts.push_back(call["kind"].text() + " " + call["name"].text() + (call["with"].boolean() ? " with " : " ") +
                        std::to_string(static_cast<int>(call["line"].number())) + " -> " + target);
    }
    return texts;
}

const json* find_program(const json& map, const std::string& file) {
    for (const json& program : map["programs"].items()) {
        if (program["file"] == file) return &program;
    }
    return nullptr;
}

class map_mode : public scratch_directory {
protected:
    void SetUp() override {
        scratch_directory::SetUp();
        write_map_application("app");
    }
};

TEST_F(map_mode, maps_the_application) {
    const process_result run = keldrave({"-o", "out", "--map", "app"});
    EXPECT_EQ(run.status, status_failed) << run.out;  // PRINT.FOX fails half way
    const json map = json::parse(read_file("out/keldrave-map.json"));
    EXPECT_EQ(map["format"], "keldrave-map");
    EXPECT_EQ(map["version"], 2);

    const std::vector<std::pair<std::string, std::vector<std::string>>> expected_calls = {
        {"app/ADD.FOX", {"do criar 6 -> app/FUNCOES.FOX:criar"}},
        {"app/FUNCOES.FOX", {}},
        {"app/Listar.Fox", {"do add 5 -> app/Listar.Fox:add"}},
        {"app/MENU.FOX",
         {"set_procedure funcoes 6 -> app/FUNCOES.FOX", "do criar 8 -> app/FUNCOES.FOX:criar",
          "function valida 12 -> app/FUNCOES.FOX:valida", "do add 13 -> app/ADD.FOX",
          "do listar with 15 -> app/Listar.Fox", "do print with 19 -> app/PRINT.FOX", "do ghost 20 -> missing",
          "on_error erro 25 -> missing", "on_key listar.prg 26 -> app/Listar.Fox",
          "function valida 27 -> app/FUNCOES.FOX:valida", "function lastkey 27 -> missing"}},
        {"app/OLD.FOX", {}},
        {"app/PRINT.FOX", {"do cabec 6 -> app/PRINT.FOX:cabec"}},
    };
    ASSERT_EQ(map["programs"].size(), expected_calls.size());
    for (const auto& [file, calls] : expected_calls) {
        const json* program = find_program(map, file);
        ASSERT_NE(program, nullptr) << file;
        EXPECT_EQ(call_texts(map, *program), calls) << file;
    }
    // Each program has an id of its own.
    std::vector<std::string> ids;
    for (const json& program : map["programs"].items()) ids.push_back(program["id"].text());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    const json& print = *find_program(map, "app/PRINT.FOX");
    EXPECT_EQ(print["status"], "failed");
    EXPECT_EQ(print["message"], "Malformed code block length");
    EXPECT_EQ(print["procedures"], json::parse(R"(["cabec"])"));
    EXPECT_EQ(print["files"],
              json::parse(R"([{"name": "cheques", "kind": "format", "command": "SET FORMAT TO", "line": 5}])"));
    // A fact of a procedure names it; one of the main program does not.
    EXPECT_EQ(find_program(map, "app/FUNCOES.FOX")->operator[]("files")[std::size_t{2}],
              json::parse(R"({"name": "temp", "kind": "other", "command": "ERASE", "line": 15, "in": "velho"})"));
    EXPECT_EQ(find_program(map, "app/MENU.FOX")->operator[]("source"), "out/MENU.PRG");
    EXPECT_EQ(find_program(map, "app/Listar.Fox")->operator[]("source"), "out/Listar.prg");
    EXPECT_EQ(find_program(map, "app/MENU.FOX")->operator[]("dynamic"),
              json::parse(R"([{"command": "DO", "text": "&prog", "line": 18}])"));
    EXPECT_EQ(find_program(map, "app/Listar.Fox")->operator[]("dynamic"),
              json::parse(R"([{"command": "USE", "text": "&dbf", "line": 6}])"));

    EXPECT_EQ(
        find_program(map, "app/MENU.FOX")->operator[]("files")[std::size_t{2}],
        json::parse(R"({"name": "cheques", "kind": "index", "command": "INDEX ON TO", "key": "nome", "line": 21})"));

    EXPECT_EQ(files_of(map, map["entry_points"]), (std::vector<std::string>{"app/MENU.FOX", "app/OLD.FOX"}));
    const std::string menu = find_program(map, "app/MENU.FOX")->operator[]("id").text();
    const std::string funcoes = find_program(map, "app/FUNCOES.FOX")->operator[]("id").text();
    EXPECT_EQ(map["missing"],
              json::parse(R"([{"name": "ghost", "called_from": [{"program": ")" + menu + R"(", "line": 20}]},
                                              {"name": "erro", "called_from": [{"program": ")" +
                          menu + R"(", "line": 25}]}])"));
    EXPECT_EQ(map["unresolved"],
              json::parse(R"([{"name": "lastkey", "called_from": [{"program": ")" + menu + R"(", "line": 27}]}])"));
    EXPECT_EQ(map["not_reached"], json::parse(R"([{"program": ")" + funcoes + R"(", "procedure": "velho"}])"));
    // Each file used once per kind, with its spellings, where it is on the
    // disk and what its header holds.
    std::vector<std::string> used;
    for (const json& file : map["files_used"].items()) {
        std::string text = file["name"].text() + " " + file["kind"].text() + " [";
        for (const json& spelling : file["spellings"].items()) text += " " + spelling.text();
        text += " ] by";
        for (const std::string& by : files_of(map, file["used_by"])) text += " " + by;
        text += file["on_disk"].is_null() ? " absent" : " at " + file["on_disk"].text();
        used.push_back(text);
    }
    EXPECT_EQ(used, (std::vector<std::string>{
                        "memvars memory [ memvars ] by app/ADD.FOX absent",
                        "clientes database [ clientes ] by app/ADD.FOX at app/CLIENTES.DBF",
                        "cheques database [ cheques CHEQUES.DBF ] by app/FUNCOES.FOX app/MENU.FOX at app/CHEQUES.DBF",
                        "cheques index [ cheques ] by app/FUNCOES.FOX app/MENU.FOX at app/dados/cheques.ndx",
                        "temp other [ temp ] by app/FUNCOES.FOX absent",
                        "cheques report [ cheques ] by app/Listar.Fox absent",
                        "est000 database [ est000 ] by app/MENU.FOX absent",
                        "cheques format [ cheques ] by app/PRINT.FOX absent",
                    }));
    const json& clientes = map["files_used"][std::size_t{1}];
    EXPECT_EQ(clientes["damaged"], "the header says 120 records of 7 bytes; the file holds 1");
    EXPECT_FALSE(clientes.has("records"));
    const json& cheques = map["files_used"][std::size_t{2}];
    EXPECT_EQ(cheques["records"], 2);
    EXPECT_EQ(cheques["fields"], json::parse(R"([{"name": "NUMERO", "type": "N", "width": 6, "decimals": 0},
                                                 {"name": "VALOR", "type": "N", "width": 10, "decimals": 2},
                                                 {"name": "NOME", "type": "C", "width": 30, "decimals": 0}])"));
    EXPECT_EQ(map["files_used"][std::size_t{3}]["key"], "NOME");

    // Every line the map gives is the source line that names the call or the file.
    for (const json& program : map["programs"].items()) {
        const std::vector<std::string> lines = lines_of(read_file(program["source"].text()));
        for (const char* facts : {"calls", "files"}) {
            for (const json& fact : program[facts].items()) {
                const auto line = static_cast<std::size_t>(fact["line"].number());
                ASSERT_LE(line, lines.size());
                EXPECT_NE(lower(lines[line - 1]).find(lower(fact["name"].text())), std::string::npos)
                    << program["file"] << " line " << line << ": " << lines[line - 1];
            }
        }
    }
    EXPECT_EQ(read_file("out/keldrave-map.dot").rfind("digraph keldrave_map {\n", 0), 0u);
}

TEST_F(map_mode, without_an_output_folder_prints_the_report_and_writes_nothing) {
    ASSERT_EQ(keldrave({"-o", "out", "--map", "app"}).status, status_failed);
    const std::string report = read_file("out/keldrave-map.txt");
    fs::remove_all("out");
    const process_result run = keldrave({"--map", "app"});
    EXPECT_EQ(run.status, status_failed);
    EXPECT_EQ(run.out, report);
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator("."))
        left.push_back(entry.path().string());
    EXPECT_EQ(left.size(), 11u);  // app, its six programs, three data files and the folder of one
    // What is missing first: programs, then functions, then files.
    EXPECT_EQ(
        report.rfind("Application map: 6 programs, 2 entry points, 2 missing programs, 1 unresolved function, "
                     "8 files used, 5 absent\n\nMissing programs\n  ghost, called from\n    app/MENU.FOX line 20\n"
                     "  erro, called from\n    app/MENU.FOX line 25\n\n"
                     "Unresolved functions\n  lastkey, called from\n    app/MENU.FOX line 27\n\n"
                     "Absent files\n  memvars (memory): app/ADD.FOX\n",
                     0),
        0u)
        << report;
    EXPECT_NE(report.find("    line 25: ON ERROR DO erro -> MISSING\n"
                          "    line 26: ON KEY DO listar.prg -> app/Listar.Fox (see above)\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nNot reached from an entry point\n  PROCEDURE velho in app/FUNCOES.FOX\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  clientes (database): app/ADD.FOX\n    on disk: app/CLIENTES.DBF\n"
                          "    damaged: the header says 120 records of 7 bytes; the file holds 1\n"
                          "  cheques (database): app/FUNCOES.FOX, app/MENU.FOX\n    written cheques, CHEQUES.DBF\n"
                          "    on disk: app/CHEQUES.DBF\n    2 records, fields: NUMERO N 6, VALOR N 10.2, NOME C 30\n"
                          "  cheques (index): app/FUNCOES.FOX, app/MENU.FOX\n    on disk: app/dados/cheques.ndx\n"
                          "    key: NOME\n"),
              std::string::npos)
        << report;
}

TEST_F(map_mode, writes_json_that_its_schema_accepts) {
    ASSERT_EQ(keldrave({"-o", "out", "--map", "app"}).status, status_failed);
    const std::string schema = KELDRAVE_MAP_SCHEMA;
    const process_result valid = run_process({KELDRAVE_PYTHON, KELDRAVE_VALIDATOR, schema, "out/keldrave-map.json"});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
    // The schema is no formality: a map with a call resolved to nothing it
    // knows is refused.
    std::string broken = read_file("out/keldrave-map.json");
    for (const std::string kind : {"procedure", "program", "missing", "array"}) {
        const std::string resolved = "\"resolved\":{\"kind\":\"" + kind + "\"";
        for (std::size_t at = broken.find(resolved); at != std::string::npos; at = broken.find(resolved, at)) {
            broken.replace(at, resolved.size(), "\"resolved\":{\"kind\":\"nowhere\"");
        }
    }
    ASSERT_NE(broken, read_file("out/keldrave-map.json"));
    write_file("broken.json", broken);
    const process_result refused = run_process({KELDRAVE_PYTHON, KELDRAVE_VALIDATOR, schema, "broken.json"});
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    // Nor is one whose reference names a program by its file rather than its id.
    std::string by_file = read_file("out/keldrave-map.json");
    const std::size_t used_by = by_file.find("\"used_by\":[\"p");
    ASSERT_NE(used_by, std::string::npos);
    by_file.replace(used_by, 12, "\"used_by\":[\"app/");
    write_file("by_file.json", by_file);
    EXPECT_EQ(run_process({KELDRAVE_PYTHON, KELDRAVE_VALIDATOR, schema, "by_file.json"}).status, 1);
}

// Names with bytes from 0x80 up are written in the JSON and the graph as
// the run's code page reads them (437 without one), so both stay UTF-8;
// paths that are not UTF-8 are read the same way and stay two programs.
TEST_F(map_mode, names_and_paths_are_utf8_in_the_run_s_code_page) {
    fs::create_directory("dos");
    // A program whose procedure and called program are named in the DOS
    // code page: 0x82 is e acute in 437 and 850, a low quotation mark in 1251.
    fox_builder fox;
    fox.header(1)
        .block(records({record(OPCODE_DO, {name_item(0)})}), {"CAF\x82"})
        .block(record(OPCODE_RETURN))
        .directory({"MEN\x82"});
    ASSERT_TRUE(fox.write("dos/bad\xFF.fox"));
    ASSERT_TRUE(fox.write("dos/bad\xFE.fox"));
    const struct {
        std::vector<std::string> page;
        std::string procedure, missing;
    } runs[] = {
        {{}, "men\xC3\xA9", "caf\xC3\xA9"},
        {{"-C", "1251"}, "men\xE2\x80\x9A", "caf\xE2\x80\x9A"},
    };
    for (const auto& run : runs) {
        fs::remove_all("out");
        std::vector<std::string> args = run.page;
        for (const std::string arg : {"-o", "out", "--map", "dos"}) args.push_back(arg);
        ASSERT_EQ(keldrave(args).status, 0);
        const std::string text = read_file("out/keldrave-map.json");
        const json map = json::parse(text);  // strict: UTF-8 throughout
        const process_result valid =
            run_process({KELDRAVE_PYTHON, KELDRAVE_VALIDATOR, KELDRAVE_MAP_SCHEMA, "out/keldrave-map.json"});
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
        ASSERT_EQ(map["programs"].items().size(), 2u);
        EXPECT_NE(map["programs"].items()[0]["file"], map["programs"].items()[1]["file"]);
        EXPECT_EQ(map["programs"].items()[0]["procedures"].items()[0].text(), run.procedure);
        EXPECT_EQ(map["missing"].items()[0]["name"].text(), run.missing);
        EXPECT_NE(read_file("out/keldrave-map.dot").find("\"" + run.procedure + "\""), std::string::npos);
    }
}

// The files under `folder`, as the command lists them: each folder's in
// the order of their names, a folder's files where its name stands.
void list_files(const fs::path& folder, std::vector<std::string>& paths) {
    std::vector<fs::directory_entry> entries{fs::directory_iterator(folder), fs::directory_iterator()};
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
        if (entry.is_directory()) {
            list_files(entry.path(), paths);
        } else {
            paths.push_back(entry.path().generic_string());
        }
    }
}

// The map the library builds from the programs a --map run named in its
// JSON, each decoded again with the same names, and from the files under
// `root`, read as the page reads the files it is given: from memory.
application_map library_map(const json& written, const std::string& root) {
    std::vector<mapped_program> programs;
    for (const json& named : written["programs"].items()) {
        mapped_program program;
        program.file = named["file"].text();
        program.source = named["source"].text();
        const std::string compiled = read_file(program.file);
        std::string source, console;
        const fact_gatherer gatherer(program.facts);
        options how{.input_name = program.file,
                    .output_name = program.source,
                    .date = 634053909,
                    .jobs = 1,
                    .observer = gatherer.observer()};
        const result r = decompile(std::span(reinterpret_cast<const unsigned char*>(compiled.data()), compiled.size()),
                                   how, source, console);
        program.status = program_status_of(r);
        program.message = r.message;
        programs.push_back(std::move(program));
    }
    application_files files;
    list_files(root, files.paths);
    files.read_head = [](const std::string& path, std::size_t at_most) -> std::optional<file_head> {
        const std::string bytes = read_file(path);
        file_head head{{bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at_most, bytes.size()))},
                       bytes.size()};
        return head;
    };
    return map_application(std::move(programs), files);
}

void expect_the_library_bytes(const std::string& root) {
    const application_map map = library_map(json::parse(read_file("out/keldrave-map.json")), root);
    EXPECT_EQ(map_json(map), read_file("out/keldrave-map.json"));
    EXPECT_EQ(map_report(map), read_file("out/keldrave-map.txt"));
    EXPECT_EQ(map_dot(map), read_file("out/keldrave-map.dot"));
}

// The library builds and writes the same map from the same runs, so that a
// page drawing it gives the same bytes.
TEST_F(map_mode, the_library_writes_the_same_bytes) {
    ASSERT_EQ(keldrave({"-o", "out", "--map", "app"}).status, status_failed);
    expect_the_library_bytes("app");
}

// An application of hundreds of programs: the command makes each file in
// many parts on several threads while the map is still being found, and
// writes the bytes the library writes in one go. Every folder holds the
// same programs, so calls reach the first folder's and the missing programs
// are called from every folder.
TEST_F(map_mode, a_large_application_gives_the_library_bytes) {
    for (int folder = 0; folder < 40; ++folder) {
        const std::string name = "big/F" + std::to_string(100 + folder);
        fs::create_directories(name);
        fs::copy("app", name, fs::copy_options::recursive);
    }
    ASSERT_EQ(keldrave({"-o", "out", "--map", "big"}).status, status_failed);
    ASSERT_GT(json::parse(read_file("out/keldrave-map.json"))["programs"].size(), 200u);
    expect_the_library_bytes("big");
    const process_result valid =
        run_process({KELDRAVE_PYTHON, KELDRAVE_VALIDATOR, KELDRAVE_MAP_SCHEMA, "out/keldrave-map.json"});
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
}

struct command_case {
    std::string what;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> made;    // files the run leaves
    std::vector<std::string> absent;  // files it does not
};

void PrintTo(const command_case& c, std::ostream* os) { *os << c.what; }

class map_command_line : public map_mode, public ::testing::WithParamInterface<command_case> {};

TEST_P(map_command_line, takes_the_forms_of_the_mode) {
    const command_case& c = GetParam();
    // A compiled program where a map file would go is never overwritten.
    fs::create_directories("kept");
    write_file("kept/keldrave-map.txt", "\xFB compiled");
    const process_result run = keldrave(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    for (const std::string& path : c.made) {
        EXPECT_TRUE(fs::exists(path)) << path;
        // Every map a run writes is one its schema accepts.
        if (path.ends_with("keldrave-map.json")) {
            const process_result valid = run_process({KELDRAVE_PYTHON, KELDRAVE_VALIDATOR, KELDRAVE_MAP_SCHEMA, path});
            EXPECT_EQ(valid.status, 0) << path << valid.out << valid.err;
        }
    }
    for (const std::string& path : c.absent) EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_EQ(read_file("kept/keldrave-map.txt"), "\xFB compiled");
}

INSTANTIATE_TEST_SUITE_P(
    forms, map_command_line,
    ::testing::Values(
        command_case{"no PATH is the usage", {"--map"}, status_failed, {}, {}},
        command_case{"--map with --list is the usage", {"--map", "--list", "app/OLD.FOX"}, status_failed, {}, {}},
        command_case{"--transcript without -o is the usage",
                     {"--transcript", "--map", "app"},
                     status_failed,
                     {},
                     {"app/OLD.log"}},
        command_case{"--map with --salvage is the usage",
                     {"-o", "out", "--salvage", "--map", "app"},
                     status_failed,
                     {},
                     {"out"}},
        command_case{"a complete application ends with status 0",
                     {"-o", "out", "--map", "app/OLD.FOX", "app/ADD.FOX"},
                     status_complete,
                     {"out/OLD.PRG", "out/keldrave-map.json", "out/keldrave-map.txt", "out/keldrave-map.dot"},
                     {}},
        command_case{"with --transcript the logs are written too",
                     {"--transcript", "-o", "out", "--map", "app/OLD.FOX"},
                     status_complete,
                     {"out/OLD.log", "out/keldrave-map.json"},
                     {}},
        command_case{"a map file that cannot be written fails the run",
                     {"-o", "kept", "--map", "app/OLD.FOX"},
                     status_failed,
                     {"kept/OLD.PRG", "kept/keldrave-map.json"},
                     {}},
        command_case{"options in any order before the PATHs",
                     {"--map", "-j", "2", "-o", "out", "app"},
                     status_failed,
                     {"out/MENU.PRG", "out/keldrave-map.json"},
                     {}}));

}  // namespace
}  // namespace keldrave::test
