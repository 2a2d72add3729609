// The files an application uses: one entry per file and kind whatever
// spellings its programs write, and where each is on the disk among the
// run's paths, as FoxBASE would open it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "map/files_on_disk.h"
#include "map/files_used.h"

namespace keldrave::test {
namespace {

// Each naming is a spelling, a kind and the number of the program that writes it. Namings that
// agree in kind and in case-folded name, less the kind's default extension, become one entry. The
// database estoque is written by programs 3, 1, 3 and 2, so its entry lists 1, 2 and 3: sorted,
// with the repeat dropped.
TEST(files_used, one_entry_per_file_and_kind_with_every_spelling) {
    // The programs are out of order and the kinds are mixed on purpose, so a merge that only
    // joined neighbours, or kept the programs as they came, would fail.
    const file_naming namings[] = {
        {"estoque.dbf", file_kind::database, 3}, {"ESTOQUE", file_kind::database, 1},
        {"estoque", file_kind::database, 3},     {"estoque", file_kind::index, 2},
        {"estoque.ndx", file_kind::index, 0},    {"Estoque.DBF", file_kind::database, 2},
        {"vars.mem", file_kind::memory, 0},      {"vars", file_kind::memory, 1},
        {"tela.fmt", file_kind::format, 0},      {"r.frm", file_kind::report, 0},
        {"e.lbl", file_kind::label, 0},          {"notas.txt", file_kind::other, 0},
        {"log.txt", file_kind::alternate, 0},    {"LOG", file_kind::alternate, 1},
        {"notas", file_kind::other, 1},          {".dbf", file_kind::database, 0},
        {"est.dat", file_kind::database, 0},     {"dados\\cli.dbf", file_kind::database, 4},
    };
    // The name is the merged one, folded and without the default extension, while the spellings
    // stay exactly as the programs wrote them.
    struct expected {
        std::string name;
        file_kind kind;
        std::vector<std::string> spellings;
        std::vector<std::size_t> used_by;
    };
    // Entries stand in the order in which each file is first named, and so do the spellings within
    // an entry. "log.txt" loses its extension as an alternate file, but "notas.txt" keeps it as
    // kind other, so "notas" of that kind is a separate file.
    const std::vector<expected> files = {
        {"estoque", file_kind::database, {"estoque.dbf", "ESTOQUE", "estoque", "Estoque.DBF"}, {1, 2, 3}},
        {"estoque", file_kind::index, {"estoque", "estoque.ndx"}, {0, 2}},
        {"vars", file_kind::memory, {"vars.mem", "vars"}, {0, 1}},
        {"tela", file_kind::format, {"tela.fmt"}, {0}},
        {"r", file_kind::report, {"r.frm"}, {0}},
        {"e", file_kind::label, {"e.lbl"}, {0}},
        // A kind with no default extension keeps every extension.
        {"notas.txt", file_kind::other, {"notas.txt"}, {0}},
        {"log", file_kind::alternate, {"log.txt", "LOG"}, {0, 1}},
        {"notas", file_kind::other, {"notas"}, {1}},
        // The extension alone is a name; another extension is kept.
        {".dbf", file_kind::database, {".dbf"}, {0}},
        {"est.dat", file_kind::database, {"est.dat"}, {0}},
        {"dados\\cli", file_kind::database, {"dados\\cli.dbf"}, {4}},
    };
    const std::vector<used_file> merged = merge_files_used(namings);
    // This stops the test on a wrong count, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(merged.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(merged[i].name, files[i].name) << i;
        EXPECT_EQ(merged[i].kind, files[i].kind) << i;
        EXPECT_EQ(merged[i].spellings, files[i].spellings) << i;
        EXPECT_EQ(merged[i].used_by, files[i].used_by) << i;
    }
}

// A lookup first tries the programs' folders, in the order given, against the first list. Only
// when none of them holds the file does it turn to the second list.
TEST(files_on_disk, found_beside_its_programs_then_under_the_paths) {
    // Case, separators and a leading "./" differ from what the rows ask for, yet a path that is
    // found comes back as it is spelled here.
    const std::vector<std::string> beside = {
        "app/ESTOQUE.DBF", "app/MENU.FOX", "app/Dados/CLI.DBF", "./app/Vars.Mem", "other/ESTOQUE.DBF",
        "C:\\sis\\FORN.DBF", "app/est.dat",
    };
    // Two files match the index cli, so the order of this list decides between them.
    const std::vector<std::string> under = {
        "/data/one/CLI.NDX", "/data/two/cli.ndx", "/data/two/dados/cli.dbf", "/data/two/TABS/X.DBF", "forn.dbf",
    };
    const file_locator disk(beside, under);
    // The views point at string literals, which outlive the table. An empty `path` means that the
    // file is not found.
    struct row {
        std::string_view what;
        std::string_view name;
        file_kind kind;
        std::vector<std::string_view> folders;
        std::optional<std::string_view> path;
    };
    // "dados\\cli" with folder "app" matches app/Dados/CLI.DBF; with "elsewhere" it falls through
    // to /data/two/dados/cli.dbf. "abs/x" matches the last characters of /data/two/TABS/X.DBF but
    // starts inside the folder name TABS, so it is not found. Rows with no folders search the
    // second list alone, which is why "forn" gives forn.dbf there and not the file in C:\sis.
    const row rows[] = {
        {"beside its program, case-folded, with its extension", "estoque", file_kind::database, {"app"},
         "app/ESTOQUE.DBF"},
        {"the first of its programs' folders that holds it", "estoque", file_kind::database, {"none", "other", "app"},
         "other/ESTOQUE.DBF"},
        {"a folder written with '\\' and './'", "vars", file_kind::memory, {"app\\"}, "./app/Vars.Mem"},
        {"a name with a folder, beside its program", "dados\\cli", file_kind::database, {"app"}, "app/Dados/CLI.DBF"},
        {"a name with a folder, under a PATH", "dados\\cli", file_kind::database, {"elsewhere"},
         "/data/two/dados/cli.dbf"},
        {"another extension is kept", "est.dat", file_kind::database, {"app"}, "app/est.dat"},
        {"under the PATHs, the first in the run's order", "cli", file_kind::index, {"app"}, "/data/one/CLI.NDX"},
        {"a file only beside another program is not under a PATH", "estoque", file_kind::database, {"x"},
         std::nullopt},
        {"a folder must end where the name's begins", "abs/x", file_kind::database, {}, std::nullopt},
        {"a drive and a leading '\\' are left aside under the PATHs", "c:\\tabs\\x", file_kind::database, {},
         "/data/two/TABS/X.DBF"},
        {"a Windows folder of a program", "forn", file_kind::database, {"c:\\SIS"}, "C:\\sis\\FORN.DBF"},
        {"a relative PATH", "forn", file_kind::database, {}, "forn.dbf"},
        {"another kind has another extension", "estoque", file_kind::index, {"app"}, std::nullopt},
        {"absent", "nada", file_kind::database, {"app"}, std::nullopt},
        {"an empty name", "", file_kind::other, {"app"}, std::nullopt},
    };
    // An empty optional equals only another empty one, so an empty path could not pass for a file
    // not found.
    for (const row& r : rows) EXPECT_EQ(disk.find(r.name, r.kind, r.folders), r.path) << r.what;
}

// The path is cut at its last separator of either style, keeping drive and case: "c:\\a\\b.fox"
// gives "c:\\a". A bare file name and a file in the root both give an empty folder, so the result
// does not tell them apart.
TEST(files_on_disk, folder_of_a_path) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"app/MENU.FOX", "app"}, {"MENU.FOX", ""}, {"c:\\a\\b.fox", "c:\\a"}, {"/m.fox", ""},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(folder_of(path), folder) << path;
}

}  // namespace
}  // namespace keldrave::test
