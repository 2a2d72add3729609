// Calls resolved across an application as FoxBASE finds their targets at
// run time, and what follows from them: the entry points, the missing
// programs, the blocks never called and the files used.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "keldrave/keldrave.h"
#include "support/data_file_builder.h"

namespace keldrave::test {
namespace {

// Makes a program from the facts that resolution needs and leaves the other members at their
// defaults. The order of `procedures` matters: block 0 is the program's main code, and block n is
// the procedure at index n - 1.
mapped_program program(std::string file, std::vector<std::string> procedures = {}, std::vector<call_fact> calls = {}) {
    mapped_program p;
    p.file = std::move(file);
    p.facts.procedures = std::move(procedures);
    p.facts.calls = std::move(calls);
    return p;
}

call_fact do_call(std::string name, std::uint32_t block = 0) {
    return {std::move(name), call_kind::do_command, false, 5, block};
}
// A name call is a name used like a function. It may turn out to be a user function or an array
// element, so its kind must stay distinct from DO.
call_fact function_call(std::string name) { return {std::move(name), call_kind::name_call, false, 5, 0}; }
call_fact set_procedure(std::string name) { return {std::move(name), call_kind::set_procedure, false, 5, 0}; }
// Takes the kind from the caller, so that one maker serves ON ERROR, ON KEY and ON ESCAPE.
call_fact on_call(call_kind kind, std::string name) { return {std::move(name), kind, false, 5, 0}; }

// Where a call goes, as "FILE:PROCEDURE", "FILE", "missing" or "array".
std::string target_text(const application_map& map, const call_target& t) {
    // A procedure's block counts from 1, hence the - 1: block 1 of app/A.FOX with the procedure
    // list {"p"} reads index 0 and gives "app/A.FOX:p". The indexes are used unchecked, so the
    // target must come from this same map.
    switch (t.kind) {
        case target_kind::procedure:
            return map.programs[t.program].file + ":" + map.programs[t.program].facts.procedures[t.block - 1];
        case target_kind::program: return map.programs[t.program].file;
        case target_kind::missing: return "missing";
        case target_kind::array: return "array";
    }
    // Reached only if the kind holds none of the values named above. It gives the function a
    // result on that path too.
    return "?";
}

// The calls before the last one set the scene, such as a SET PROCEDURE that makes a procedure file
// known. The order of the programs is part of a case as well, since the first of two with the same
// name wins. `target` is written in the form that target_text gives.
struct resolution_case {
    std::string what;
    std::vector<mapped_program> programs;  // the first program's last call is the one looked at
    std::string target;
};

// GoogleTest finds this function by the namespace of its argument, so it must stay in the same one
// as the struct. Without it a failing case would be shown as raw bytes instead of its description.
void PrintTo(const resolution_case& c, std::ostream* os) { *os << c.what; }

// Holds no state of its own; it only gives the tests below their parameter.
class call_resolution : public ::testing::TestWithParam<resolution_case> {};

// The whole application is mapped for each case, because a target may depend on calls in other
// programs. With calls to "one", "two" and "q", the last target is that of "q": app/ONE.FOX:q,
// although TWO.FOX stands earlier in the list, because the order of the SET PROCEDURE calls
// decides.
TEST_P(call_resolution, finds_the_target_as_the_program_runs) {
    const application_map map = map_application(GetParam().programs);
    // Taking the last element of an empty list is undefined, so the test stops here if the first
    // program has no targets.
    ASSERT_FALSE(map.targets[0].empty());
    EXPECT_EQ(target_text(map, map.targets[0].back()), GetParam().target);
}

// Together the cases fix the order of the search for DO: the program's own procedures, then those
// of procedure files, then programs by file name. "listagemge" has ten characters, and its first
// eight, "listagem", match LISTAGEM.FOX. "a.b.prg" loses only ".prg", and the "a.b" that is left
// does not match A.FOX, so it is missing.
INSTANTIATE_TEST_SUITE_P(
    rules, call_resolution,
    ::testing::Values(
        resolution_case{"a procedure of the same program",
                        {program("app/A.FOX", {"p"}, {do_call("p")})}, "app/A.FOX:p"},
        resolution_case{"the same program's procedure before a procedure file's and a program",
                        {program("app/A.FOX", {"p"}, {set_procedure("lib"), do_call("p")}), program("app/LIB.FOX", {"p"}),
                         program("app/P.FOX")},
                        "app/A.FOX:p"},
        resolution_case{"a procedure of the procedure file another program sets",
                        {program("app/A.FOX", {}, {do_call("q")}), program("app/MENU.FOX", {}, {set_procedure("lib")}),
                         program("app/LIB.FOX", {"q"})},
                        "app/LIB.FOX:q"},
        resolution_case{"a name that is both a procedure and a program: the procedure wins",
                        {program("app/A.FOX", {}, {set_procedure("lib"), do_call("add")}), program("app/ADD.FOX"),
                         program("app/LIB.FOX", {"add"})},
                        "app/LIB.FOX:add"},
        resolution_case{"the first procedure file set that holds the procedure",
                        {program("app/A.FOX", {}, {set_procedure("one"), set_procedure("two"), do_call("q")}),
                         program("app/TWO.FOX", {"q"}), program("app/ONE.FOX", {"q"})},
                        "app/ONE.FOX:q"},
        resolution_case{"a procedure of a program no SET PROCEDURE names is not found",
                        {program("app/A.FOX", {}, {do_call("q")}), program("app/OTHER.FOX", {"q"})}, "missing"},
        resolution_case{"a program by its file name, without folders and extension, case-folded",
                        {program("app/A.FOX", {}, {do_call("add")}), program("app/sub/Add.Fox")}, "app/sub/Add.Fox"},
        resolution_case{"a call written in capitals finds the same program",
                        {program("app/A.FOX", {}, {do_call("ADD")}), program("app/add.fox")}, "app/add.fox"},
        resolution_case{"the first of two programs of the same name",
                        {program("app/A.FOX", {}, {do_call("add")}), program("one/ADD.FOX"), program("two/ADD.FOX")},
                        "one/ADD.FOX"},
        resolution_case{"a name longer than a DOS file name finds the file of its first eight characters",
                        {program("app/A.FOX", {}, {do_call("listagemge")}), program("app/LISTAGEM.FOX")},
                        "app/LISTAGEM.FOX"},
        resolution_case{"DO name.ext runs the program of that name",
                        {program("app/A.FOX", {}, {do_call("listar.prg")}), program("app/LISTAR.FOX")}, "app/LISTAR.FOX"},
        resolution_case{"DO name.ext finds a procedure by the name too",
                        {program("app/A.FOX", {"p"}, {do_call("p.prg")})}, "app/A.FOX:p"},
        resolution_case{"an extension is dropped by its last dot alone",
                        {program("app/A.FOX", {}, {do_call("a.b.prg")}), program("app/A.FOX")}, "missing"},
        resolution_case{"SET PROCEDURE TO name.ext names the program",
                        {program("app/A.FOX", {}, {set_procedure("lib.prg"), do_call("q")}), program("app/LIB.FOX", {"q"})},
                        "app/LIB.FOX:q"},
        resolution_case{"ON ERROR DO resolves as DO",
                        {program("app/A.FOX", {}, {set_procedure("lib"), on_call(call_kind::on_error, "erro")}),
                         program("app/LIB.FOX", {"erro"})},
                        "app/LIB.FOX:erro"},
        resolution_case{"ON KEY DO runs a program",
                        {program("app/A.FOX", {}, {on_call(call_kind::on_key, "ajuda.prg")}), program("app/AJUDA.FOX")},
                        "app/AJUDA.FOX"},
        resolution_case{"a program nobody has is missing", {program("app/A.FOX", {}, {do_call("ghost")})}, "missing"},
        resolution_case{"a procedure file nobody has is missing", {program("app/A.FOX", {}, {set_procedure("lib")})},
                        "missing"},
        resolution_case{"SET PROCEDURE names a program, not a procedure",
                        {program("app/A.FOX", {"lib"}, {set_procedure("lib")}), program("app/LIB.FOX")}, "app/LIB.FOX"},
        resolution_case{"a name call finds a user function like DO",
                        {program("app/A.FOX", {}, {set_procedure("lib"), function_call("valida")}),
                         program("app/LIB.FOX", {"valida"})},
                        "app/LIB.FOX:valida"},
        resolution_case{"a name call of a declared array is an element",
                        {program("app/A.FOX", {}, {function_call("arr")}), [] {
                             // The helper takes no arrays, so a lambda called on the spot adds
                             // one. The array is declared in MENU.FOX and used in A.FOX, which
                             // shows that a declaration in another program of the application
                             // counts.
                             mapped_program p = program("app/MENU.FOX");
                             p.facts.arrays = {"arr"};
                             return p;
                         }()},
                        "array"}));

// Turns program numbers into file names in the order given, without sorting, so a comparison with
// the result checks the order of the map's list as well.
std::vector<std::string> files(const application_map& map, const std::vector<std::size_t>& programs) {
    std::vector<std::string> texts;
    for (const std::size_t p : programs) texts.push_back(map.programs[p].file);
    return texts;
}

// Names each uncalled block: block 0 as the file alone, any other as "FILE:PROCEDURE". A program
// whose main code is never reached thus looks different from one that merely has an unused
// procedure.
std::vector<std::string> blocks(const application_map& map) {
    std::vector<std::string> texts;
    for (const program_block& b : map.never_called) {
        const mapped_program& p = map.programs[b.program];
        texts.push_back(b.block == 0 ? p.file : p.file + ":" + p.facts.procedures[b.block - 1]);
    }
    return texts;
}

// MENU calls ADD; ADD calls itself; A and B call each other but nobody
// else calls them; LIB's procedure "used" is called, "dead" only from B.
TEST(application_map, entry_points_and_what_no_entry_point_reaches) {
    // SELF.FOX is an entry point although it is called, because a call from itself does not count.
    // A.FOX and B.FOX are each called by another program, so neither is an entry point, yet
    // nothing reaches the pair from one. LIB.FOX's main code counts as reached through the SET
    // PROCEDURE in MENU.FOX.
    const application_map map = map_application({
        program("MENU.FOX", {"unused"}, {set_procedure("lib"), do_call("add"), do_call("used"), do_call("ghost")}),
        program("ADD.FOX", {}, {do_call("add"), do_call("ghost")}),
        program("A.FOX", {}, {do_call("b")}),
        program("B.FOX", {}, {do_call("a"), do_call("dead")}),
        program("LIB.FOX", {"used", "dead"}),
        program("SELF.FOX", {}, {do_call("self")}),
    });
    EXPECT_EQ(files(map, map.entry_points), (std::vector<std::string>{"MENU.FOX", "SELF.FOX"}));
    // The procedure "dead" does have a caller, but that caller is B.FOX, which is itself never
    // reached. What counts is a path from an entry point, not the mere presence of a call.
    EXPECT_EQ(blocks(map), (std::vector<std::string>{"MENU.FOX:unused", "A.FOX", "B.FOX", "LIB.FOX:dead"}));
    // The count is asserted before the element is read. Two programs call "ghost", and it still
    // makes one entry.
    ASSERT_EQ(map.missing.size(), 1u);
    EXPECT_EQ(map.missing[0].name, "ghost");
    ASSERT_EQ(map.missing[0].called_from.size(), 2u);
    // Programs and calls are numbered from 0 here. Program 1 is ADD.FOX, and its call 1 is the
    // second one, to "ghost", after the call to itself.
    EXPECT_EQ(map.missing[0].called_from[1].program, 1u);
    EXPECT_EQ(map.missing[0].called_from[1].call, 1u);
}

// Missing programs (DO, SET PROCEDURE, ON ... DO) stand apart from
// unresolved functions (name calls), each name once in its list, with the
// extension a call writes dropped.
TEST(application_map, missing_programs_apart_from_unresolved_functions) {
    // "ghost.prg" and "GHOST" fold into one missing program with two calls. The name call of
    // "ghost" goes to the other list with a count of its own, so the same name may stand in both.
    const application_map map = map_application({
        program("MENU.FOX", {},
                {do_call("ghost.prg"), function_call("lastkey"), on_call(call_kind::on_escape, "sair"),
                 function_call("LASTKEY"), do_call("GHOST"), function_call("ghost")}),
    });
    std::vector<std::string> missing, unresolved;
    // Joining the name and the number of its callers into one text lets a single comparison check
    // names, counts and order.
    for (const missing_program& m : map.missing) missing.push_back(m.name + " " + std::to_string(m.called_from.size()));
    for (const missing_program& u : map.unresolved)
        unresolved.push_back(u.name + " " + std::to_string(u.called_from.size()));
    EXPECT_EQ(missing, (std::vector<std::string>{"ghost 2", "sair 1"}));
    EXPECT_EQ(unresolved, (std::vector<std::string>{"lastkey 2", "ghost 1"}));
    // The report counts each, and lists each apart.
    const std::string report = map_report(map);
    // Searching backwards from position 0 can match only at the very start, so the result 0 means
    // that the report begins with this line. The wording also shows that a count of one takes the
    // singular.
    EXPECT_EQ(report.rfind("Application map: 1 program, 1 entry point, 2 missing programs, 2 unresolved functions, "
                           "0 files used, 0 absent\n",
                           0),
              0u)
        << report;
    EXPECT_NE(report.find("\nUnresolved functions\n  lastkey, called from\n    MENU.FOX lines 5, 5\n"),
              std::string::npos)
        << report;
}

// The files used are looked for among the run's files, as the library is
// given them, and the headers of the databases and indexes found are read
// through the reader it is given: present, absent, damaged, and unreadable.
TEST(application_map, files_used_on_disk_and_what_their_headers_hold) {
    // No real disk is touched: the paths are a plain list, and the bytes come from a function that
    // the test supplies. The eight uses below make seven files, since "ESTOQUE.DBF" is another
    // spelling of the database "estoque".
    mapped_program menu = program("app/MENU.FOX");
    menu.facts.files = {{"estoque", file_kind::database, "USE", 5, 0, {}},
                        {"ESTOQUE.DBF", file_kind::database, "USE", 6, 0, {}},
                        {"estoque", file_kind::index, "SET INDEX TO", 7, 0, {}},
                        {"clientes", file_kind::database, "USE", 8, 0, {}},
                        {"velho", file_kind::index, "SET INDEX TO", 9, 0, {}},
                        {"sumido", file_kind::database, "USE", 10, 0, {}},
                        {"lido", file_kind::database, "USE", 11, 0, {}},
                        {"tela", file_kind::format, "SET FORMAT TO", 12, 0, {}}};
    // A sound database with one record. Its two fields should come back with their names, types,
    // widths and decimals.
    const data_bytes estoque =
        dbf_builder().field("CODIGO", 'C', 6).field("PRECO", 'N', 9, 2).record({"A1", "1.50"}).data();
    const data_bytes index = ndx_builder().key("CODIGO+NOME", 36).data();
    // The header is made to claim 120 records while only one is stored, so the count must be held
    // against the size of the file to see the damage.
    const data_bytes clientes = dbf_builder().field("NOME", 'C', 30).record({"ANA"}).record_count(120).data();
    // The same kind of damage for an index: its header claims 9 pages, and the file holds 2.
    const data_bytes velho = ndx_builder().key("X", 10).page_count(9).data();
    // The index of estoque lies one folder below its program, so it is found under the run's paths
    // and not beside the program. "sumido" is left out to be absent. LIDO.DBF and TELA.FMT need no
    // bytes: the reader refuses the first, and the second is not read.
    const std::vector<std::pair<std::string, data_bytes>> disk = {
        {"app/Estoque.dbf", estoque},   {"app/dados/ESTOQUE.NDX", index},
        {"app/CLIENTES.DBF", clientes}, {"app/VELHO.NDX", velho},
        {"app/LIDO.DBF", {}},           {"app/TELA.FMT", {}},
    };
    application_files files;
    std::vector<std::string> read;
    for (const auto& [path, bytes] : disk) files.paths.push_back(path);
    // The function refers to `read` and `disk` by reference, so both must live until the map is
    // made. Each path is noted before anything else is decided, so a read that fails is recorded
    // too.
    files.read_head = [&](const std::string& path, std::size_t at_most) -> std::optional<file_head> {
        read.push_back(path);
        // The path is in the list but its bytes cannot be had. This must be reported as an
        // unreadable file, not as an absent one.
        if (path == "app/LIDO.DBF") return std::nullopt;
        for (const auto& [named, bytes] : disk) {
            if (named == path) {
                // At most the requested bytes are copied, and the smaller of the two sizes keeps
                // the end iterator within the data. The full size is given separately, because a
                // cut head no longer shows how long the file is.
                return file_head{
                    {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at_most, bytes.size()))},
                    bytes.size()};
            }
        }
        return std::nullopt;
    };
    const application_map map = map_application({menu}, files);
    // Each file becomes one line of text, with a part added only for what the map holds about it.
    // A part that should not be there therefore fails the comparison just as a missing one does.
    std::vector<std::string> found;
    for (const file_use& file : map.files_used) {
        std::string text = file.name;
        text += ' ';
        text += file.on_disk.value_or("absent");
        // The record count is optional, so a database with no records still differs from a file
        // whose header gave none. The damaged clientes shows neither count nor fields.
        if (file.records) {
            text += ' ';
            text += std::to_string(*file.records);
            text += ':';
            for (const data_field& f : file.fields) {
                text += ' ';
                text += f.name;
                text += ' ';
                text += f.type;
                // The number must be turned into text first: added to the string directly, it
                // would be taken as the code of a single character.
                text += std::to_string(f.width);
                text += '.';
                text += std::to_string(f.decimals);
            }
        }
        if (file.key) {
            text += " key ";
            text += *file.key;
        }
        // An empty text means that no damage was found.
        if (!file.damaged.empty()) {
            text += " damaged: ";
            text += file.damaged;
        }
        found.push_back(text);
    }
    // The files stand in the order of their first use. In the line for clientes, 31 bytes are the
    // field's 30 plus the one-byte deletion mark that begins each dBASE record.
    EXPECT_EQ(found, (std::vector<std::string>{
                         "estoque app/Estoque.dbf 1: CODIGO C6.0 PRECO N9.2",
                         "estoque app/dados/ESTOQUE.NDX key CODIGO+NOME",
                         "clientes app/CLIENTES.DBF damaged: the header says 120 records of 31 bytes; the file holds 1",
                         "velho app/VELHO.NDX damaged: the header says 9 pages of 512 bytes; the file holds 2",
                         "sumido absent",
                         "lido app/LIDO.DBF damaged: the file cannot be read",
                         "tela app/TELA.FMT",
                     }));
    // Only the heads of the databases and indexes found are read.
    EXPECT_EQ(read, (std::vector<std::string>{"app/Estoque.dbf", "app/dados/ESTOQUE.NDX", "app/CLIENTES.DBF",
                                              "app/VELHO.NDX", "app/LIDO.DBF"}));
    // Both spellings are kept in the order in which the program writes them, though they name one
    // file.
    EXPECT_EQ(map.files_used[0].spellings, (std::vector<std::string>{"estoque", "ESTOQUE.DBF"}));
}

// A file is one of its kind whatever the case of its name; a program that
// uses it twice is named once.
TEST(application_map, files_used_by_name_and_kind) {
    // No files of the run are given here, so the test covers only how the uses are merged.
    // MENU.FOX uses the database under two spellings and ADD.FOX under a third.
    mapped_program menu = program("MENU.FOX");
    menu.facts.files = {{"cheques", file_kind::database, "USE", 5, 0, {}},
                        {"CHEQUES", file_kind::database, "USE", 9, 0, {}},
                        {"cheques", file_kind::index, "SET INDEX TO", 6, 0, {}}};
    mapped_program add = program("ADD.FOX");
    add.facts.files = {{"Cheques", file_kind::database, "USE", 5, 0, {}}};
    const application_map map = map_application({menu, add});
    // Three spellings of the database and one use of the index make two entries. The count is
    // asserted because the lines below index the list.
    ASSERT_EQ(map.files_used.size(), 2u);
    EXPECT_EQ(map.files_used[0].name, "cheques");
    EXPECT_EQ(map.files_used[0].kind, file_kind::database);
    // MENU.FOX appears once despite its two uses, and ADD.FOX follows it in the order of the
    // programs.
    EXPECT_EQ(files(map, map.files_used[0].used_by), (std::vector<std::string>{"MENU.FOX", "ADD.FOX"}));
    // The index has the same name as the database but stays a file of its own, and only MENU.FOX
    // uses it.
    EXPECT_EQ(map.files_used[1].kind, file_kind::index);
    EXPECT_EQ(files(map, map.files_used[1].used_by), std::vector<std::string>{"MENU.FOX"});
}

}  // namespace
}  // namespace keldrave::test
