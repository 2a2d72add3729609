// The commands whose lines name a file or a program: where in the line the
// name stands (behind the command word, or behind one of its clauses), and
// what the name is. Every command of the command table that opens, writes,
// runs or calls a file has its rows here; the other commands name none.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "keldrave/keldrave.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

// A clause code that stands for "no clause": the name stands directly
// behind the command word. No clause row has the code 0.
inline constexpr std::uint8_t NO_CLAUSE = 0x00;

// Clause codes that only this table refers to, each defined by its word.
inline constexpr std::uint8_t CLAUSE_ALTERNATE = clause_code("ALTERNATE");
inline constexpr std::uint8_t CLAUSE_COMMAND = clause_code("COMMAND");
inline constexpr std::uint8_t CLAUSE_FILE = clause_code("FILE");
inline constexpr std::uint8_t CLAUSE_FROM = clause_code("FROM");
inline constexpr std::uint8_t CLAUSE_LABEL = clause_code("LABEL");
inline constexpr std::uint8_t CLAUSE_PROCEDURE = clause_code("PROCEDURE");
inline constexpr std::uint8_t CLAUSE_VIEW = clause_code("VIEW");

static_assert(clause_table_index[NO_CLAUSE] < 0);

// What the name of a row is.
enum class named_target : std::uint8_t {
    file,            // a file the program opens, writes or runs, of the row's kind
    program,         // DO: a program or procedure to run
    procedure_file,  // SET PROCEDURE TO: the program whose procedures become callable
};

struct file_command {
    std::uint8_t command;  // the line's opcode
    std::uint8_t needs;    // a clause the line must hold for the row to apply; NO_CLAUSE: none
    std::uint8_t unless;   // a clause that keeps the row from applying; NO_CLAUSE: none
    std::uint8_t lead;     // the clause the name stands behind; NO_CLAUSE: the command word
    named_target target;
    file_kind kind;         // for a file
    bool list;              // several names, separated by commas
    std::string_view text;  // the command as the map shows it
};

// SAVE SCREEN and RESTORE SCREEN keep the screen in a memory variable, and
// COPY FILE copies any file, not a database; MODIFY STRUCTURE and the
// clauses of LIST, DISPLAY and the like name no file, so they have no row.
inline constexpr std::array<file_command, 40> FILE_COMMANDS{{
    {OPCODE_DO, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::program, file_kind::other, false, "DO"},
    {OPCODE_SET, CLAUSE_PROCEDURE, NO_CLAUSE, CLAUSE_TO, named_target::procedure_file, file_kind::other, false,
     "SET PROCEDURE TO"},
    {OPCODE_USE, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::database, false, "USE"},
    {OPCODE_USE, NO_CLAUSE, NO_CLAUSE, CLAUSE_INDEX, named_target::file, file_kind::index, true, "USE INDEX"},
    {OPCODE_APPEND, NO_CLAUSE, NO_CLAUSE, CLAUSE_FROM, named_target::file, file_kind::database, false, "APPEND FROM"},
    {OPCODE_COPY, CLAUSE_FILE, NO_CLAUSE, CLAUSE_FILE, named_target::file, file_kind::other, false, "COPY FILE"},
    {OPCODE_COPY, CLAUSE_FILE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::other, false, "COPY FILE TO"},
    {OPCODE_COPY, NO_CLAUSE, CLAUSE_FILE, CLAUSE_TO, named_target::file, file_kind::database, false, "COPY TO"},
    {OPCODE_CREATE, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::database, false, "CREATE"},
    {OPCODE_CREATE, NO_CLAUSE, NO_CLAUSE, CLAUSE_FROM, named_target::file, file_kind::database, false, "CREATE FROM"},
    {OPCODE_CREATE, NO_CLAUSE, NO_CLAUSE, CLAUSE_REPORT, named_target::file, file_kind::report, false, "CREATE REPORT"},
    {OPCODE_CREATE, NO_CLAUSE, NO_CLAUSE, CLAUSE_LABEL, named_target::file, file_kind::label, false, "CREATE LABEL"},
    {OPCODE_CREATE, NO_CLAUSE, NO_CLAUSE, CLAUSE_VIEW, named_target::file, file_kind::other, false, "CREATE VIEW"},
    {OPCODE_MODIFY, NO_CLAUSE, NO_CLAUSE, CLAUSE_COMMAND, named_target::file, file_kind::other, false,
     "MODIFY COMMAND"},
    {OPCODE_MODIFY, NO_CLAUSE, NO_CLAUSE, CLAUSE_FILE, named_target::file, file_kind::other, false, "MODIFY FILE"},
    {OPCODE_MODIFY, NO_CLAUSE, NO_CLAUSE, CLAUSE_REPORT, named_target::file, file_kind::report, false, "MODIFY REPORT"},
    {OPCODE_MODIFY, NO_CLAUSE, NO_CLAUSE, CLAUSE_LABEL, named_target::file, file_kind::label, false, "MODIFY LABEL"},
    {OPCODE_MODIFY, NO_CLAUSE, NO_CLAUSE, CLAUSE_VIEW, named_target::file, file_kind::other, false, "MODIFY VIEW"},
    {OPCODE_DELETE, NO_CLAUSE, NO_CLAUSE, CLAUSE_FILE, named_target::file, file_kind::other, false, "DELETE FILE"},
    {OPCODE_ERASE, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::other, false, "ERASE"},
    {OPCODE_RENAME, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::other, false, "RENAME"},
    {OPCODE_RENAME, NO_CLAUSE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::other, false, "RENAME TO"},
    {OPCODE_INDEX, NO_CLAUSE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::index, false, "INDEX ON TO"},
    {OPCODE_JOIN, NO_CLAUSE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::database, false, "JOIN TO"},
    {OPCODE_SORT, NO_CLAUSE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::database, false, "SORT TO"},
    {OPCODE_TOTAL, NO_CLAUSE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::database, false, "TOTAL TO"},
    {OPCODE_UPDATE, NO_CLAUSE, NO_CLAUSE, CLAUSE_FROM, named_target::file, file_kind::database, false, "UPDATE FROM"},
    {OPCODE_REPORT, NO_CLAUSE, NO_CLAUSE, CLAUSE_FORM, named_target::file, file_kind::report, false, "REPORT FORM"},
    {OPCODE_REPORT, NO_CLAUSE, NO_CLAUSE, CLAUSE_FILE, named_target::file, file_kind::other, false, "REPORT TO FILE"},
    {OPCODE_LABEL, NO_CLAUSE, NO_CLAUSE, CLAUSE_FORM, named_target::file, file_kind::label, false, "LABEL FORM"},
    {OPCODE_LABEL, NO_CLAUSE, NO_CLAUSE, CLAUSE_FILE, named_target::file, file_kind::other, false, "LABEL TO FILE"},
    {OPCODE_SAVE, NO_CLAUSE, CLAUSE_SCREEN, CLAUSE_TO, named_target::file, file_kind::memory, false, "SAVE TO"},
    {OPCODE_RESTORE, NO_CLAUSE, CLAUSE_SCREEN, CLAUSE_FROM, named_target::file, file_kind::memory, false,
     "RESTORE FROM"},
    {OPCODE_SET, CLAUSE_FORM, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::format, false, "SET FORMAT TO"},
    {OPCODE_SET, CLAUSE_INDEX, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::index, true, "SET INDEX TO"},
    {OPCODE_SET, CLAUSE_ALTERNATE, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::alternate, false,
     "SET ALTERNATE TO"},
    {OPCODE_SET, CLAUSE_VIEW, NO_CLAUSE, CLAUSE_TO, named_target::file, file_kind::other, false, "SET VIEW TO"},
    {OPCODE_TYPE, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::other, false, "TYPE"},
    // A binary module, and a program of the system (`!` included).
    {OPCODE_LOAD, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::other, false, "LOAD"},
    {OPCODE_RUN, NO_CLAUSE, NO_CLAUSE, NO_CLAUSE, named_target::file, file_kind::other, false, "RUN"},
}};

// Every row names a command of the command table, and its text begins with
// that command's word; the clauses it refers to are clause rows.
static_assert([] {
    const auto sound = [](const file_command& row) {
        const auto k = command_index[row.command];
        if (k < 0 || !row.text.starts_with(command[static_cast<std::size_t>(k)].word)) return false;
        for (const std::uint8_t clause : {row.needs, row.unless, row.lead}) {
            if (clause != NO_CLAUSE && clause_table_index[clause] < 0) return false;
        }
        return true;
    };
    for (const file_command& row : FILE_COMMANDS) {
        if (!sound(row)) return false;
    }
    return true;
}());

// Whether a line of this opcode may name a file or a program.
inline constexpr std::array<bool, 256> NAMES_A_FILE = [] {
    std::array<bool, 256> names{};
    for (const file_command& row : FILE_COMMANDS) names[row.command] = true;
    return names;
}();

}  // namespace keldrave
