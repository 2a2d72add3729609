// What one command line names as its targets: the programs and procedures
// it calls, the files it opens or writes and the targets it names by a
// macro or an expression. Two readings give the same facts: one over a
// macro line's text, one over a compiled line reduced to its clauses,
// commas and operands.
//
// A target is the first word behind the command, or behind the clause it
// stands behind (INDEX ON ... TO name): a plain name makes a plain fact
// whatever words follow it (USE est000 NEW, DO top IN procs). Only a
// target that is itself a macro (&x, (expr)) or an expression is dynamic,
// and then its text is the whole target as written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"

namespace keldrave {

// How a line calls a program or a procedure.
enum class target_call : std::uint8_t {
    do_command,     // DO name
    name_call,      // name(...) in an expression
    set_procedure,  // SET PROCEDURE TO name
    on_error,       // ON ERROR DO name
    on_escape,      // ON ESCAPE DO name
    on_key,         // ON KEY [LABEL k | = n] DO name
};

struct called_target {
    target_call kind = target_call::do_command;
    std::string name;    // as the line writes it: "listar.prg"
    std::string lookup;  // what the call is resolved by: the name without its extension, "listar"
    bool with = false;   // DO ... WITH
};

struct named_file {
    file_kind kind = file_kind::other;
    std::string name;          // as the line writes it
    std::string_view command;  // the command as the map shows it: "USE", "INDEX ON TO", ...
    std::string key;           // INDEX ON: the key expression as written
};

// A target named by a macro or an expression.
struct dynamic_target {
    std::string_view command;  // as a named_file's, or "DO", "SET PROCEDURE TO", "ON KEY DO", ...
    std::string text;          // the whole target as written
    std::string key;           // INDEX ON: the key expression as written
};

struct line_targets {
    std::vector<called_target> calls;
    std::vector<named_file> files;
    std::vector<dynamic_target> dynamic;
    std::vector<std::string> arrays;  // the arrays a DIMENSION line declares
};

// The targets of a macro line, from its text: its command's targets and
// the name calls of the whole text (a name right in front of "(", outside
// strings; the built-in functions are none). A text whose first word is no
// command has only its name calls.
line_targets macro_line_targets(std::string_view text);

// A compiled line reduced to what names a target: its clause keywords, the
// commas of clause lists and its operands, in stored order. Each operand
// item (a name, a constant, a whole expression) is one piece of its own.
enum class line_piece_type : std::uint8_t { clause, comma, operand };

struct line_piece {
    line_piece_type type = line_piece_type::operand;
    std::uint8_t clause = 0;  // a clause's code
    std::string_view text;    // an operand as the line writes it
    bool plain = false;       // an operand that is one plain name (a name item or a string constant)
};

// The targets a compiled line of `opcode` names by its pieces. Its name
// calls are read from its items, not here. An ON line keeps the command it
// runs as the source writes it, in names or a string: it names nothing by
// its pieces, and its line's text is read as a macro line's.
line_targets compiled_line_targets(std::uint8_t opcode, std::span<const line_piece> pieces);

// A program's name as a call looks it up: the name without its extension.
std::string_view without_extension(std::string_view name);

}  // namespace keldrave
