// Names of the code bytes that the decoder, the tests and the tools that
// assemble compiled files refer to: every command opcode, every operator,
// and the clause and function codes in use. Each name is defined from its
// table by its word, so that a name and the row a lookup of its code
// finds can never disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vocabulary/keyword.h"
#include "vocabulary/tables.h"

namespace keldrave {

// The code of the row of `table` whose word is `word`, found at compile
// time. A word in no row, a word that rows of two codes share, or the word
// of a later row of a repeated code (one a lookup of the code never finds)
// does not compile. `accept` picks among the rows by their index.
template <std::size_t N, typename pick>
consteval std::uint8_t code_of(const std::array<keyword, N>& table, const code_index& index, std::string_view word,
                               pick accept) {
    // Row number of the first accepted match. It is signed so that -1 can stand for "none yet",
    // which is why the code casts it back to `std::size_t` before each use as a subscript.
    int found = -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].word != word || !accept(i)) continue;
        // A repeated word is tolerated as long as its code is the same: "REPORT" stands in clause
        // rows 41 and 64, both 0x82, and passes. In the operator table "-" has the codes 0x08 and
        // 0x77, and would stop here if `accept` let both rows through. The throw is no runtime
        // error: reaching it in a consteval function means the call is not a constant expression,
        // so compilation fails.
        if (found >= 0 && table[static_cast<std::size_t>(found)].code != table[i].code)
            throw "two codes have this word";
        // Keeps the lowest matching row, the same choice that `index_codes` makes for a repeated
        // code.
        if (found < 0) found = static_cast<int>(i);
    }
    // This must come before the table is read below, since -1 cast to `std::size_t` would be far
    // out of range.
    if (found < 0) throw "no row has this word";
    const std::uint8_t code = table[static_cast<std::size_t>(found)].code;
    // Goes from the code back to a row and compares the words. "TYPEAHEAD" is found in clause row
    // 26 with code 0x6F, but the index of 0x6F gives row 25, "TYPE", so the name is refused. The
    // index cannot be -1 here, because the code was just taken from a row of the same table. Words
    // are compared instead of row numbers.
    if (table[static_cast<std::size_t>(index[code])].word != word) throw "a lookup of this code finds another word";
    return code;
}

// The empty word cannot be looked up this way: rows 0, 80 and 89 share it with the codes 0x01,
// 0x54 and 0xFB. The opcodes of those three lines are therefore written as numbers below.
consteval std::uint8_t command_code(std::string_view word) {
    return code_of(command, command_index, word, [](std::size_t) { return true; });
}
// A word can be in several tables with different codes: "INDEX" is 0x26 as a command and 0x44 as a
// clause. The helper picked decides which one a name gets, so the two kinds of constant are not
// interchangeable.
consteval std::uint8_t clause_code(std::string_view word) {
    return code_of(clause_table, clause_table_index, word, [](std::size_t) { return true; });
}
// The word must be spelled as in the table, parenthesis included: "ABS(" compiles and "ABS" does
// not. Functions written without arguments carry both parentheses, as in "DATE()".
consteval std::uint8_t function_code(std::string_view word) {
    return code_of(function, function_index, word, [](std::size_t) { return true; });
}
// An operator by its word and the operands it takes: the two minus signs
// share their word.
consteval std::uint8_t operator_code(std::string_view word, operand_count operands) {
    // The operand count is read from `op_data` at the index of the operator row, which relies on
    // the two tables staying parallel. For "-", two operands leave only row 5 (0x08) and one
    // operand only row 6 (0x77). A count that does not fit the operator leaves no row, so it does
    // not compile either.
    return code_of(operator_table, operator_index, word,
                   [operands](std::size_t i) { return op_data[i].takes == operands; });
}

// ---- Code bytes of the code stream that no table holds ----

inline constexpr std::uint8_t CODE_MARK = 0x78;             // start of an argument list
// Both bounds belong to the range, which makes six codes. Clause codes end at 0xDD, function codes
// at 0xDC and operator codes at 0x77, so the markers from 0xF0 up collide with none of them.
inline constexpr std::uint8_t CODE_SKIP_PAIR_FIRST = 0xF0;  // 0xF0 to 0xF5: two bytes, passed over
inline constexpr std::uint8_t CODE_SKIP_PAIR_LAST = 0xF5;
inline constexpr std::uint8_t CODE_CALL_NAME = 0xF6;  // name that opens an argument list
inline constexpr std::uint8_t CODE_NAME = 0xF7;
inline constexpr std::uint8_t CODE_BYTE = 0xF8;    // width, 8-bit value
inline constexpr std::uint8_t CODE_WORD = 0xF9;    // width, 16-bit value
inline constexpr std::uint8_t CODE_DOUBLE = 0xFA;  // width, decimals, IEEE double
// The same byte value as `OPCODE_LITERAL`. Only the position tells them apart: there it is the
// opcode behind the length of a line record, here a code within the stream.
inline constexpr std::uint8_t CODE_STRING = 0xFB;  // length, characters
inline constexpr std::uint8_t CODE_EXPR_BEGIN = 0xFC;
inline constexpr std::uint8_t CODE_EXPR_END = 0xFD;
inline constexpr std::uint8_t CODE_SKIP_ONE = 0xFE;

// ---- Command opcodes: the byte behind the length of a line record ----

inline constexpr std::uint8_t OPCODE_MACRO = 0x01;  // a macro line: its source text is stored in the record
inline constexpr std::uint8_t OPCODE_PRINT = command_code("?");          // ?: output on a new line
inline constexpr std::uint8_t OPCODE_PRINT_INLINE = command_code("??");  // ??: output on the same line
inline constexpr std::uint8_t OPCODE_AT = command_code("@");             // @
inline constexpr std::uint8_t OPCODE_ACCEPT = command_code("ACCEPT");
inline constexpr std::uint8_t OPCODE_APPEND = command_code("APPEND");
// 0x08, not 0x07: the opcodes have gaps (0x07, 0x30 and 0x36 among them), and `command_index`
// gives -1 for those. An opcode can therefore not be worked out by counting on from its neighbour.
inline constexpr std::uint8_t OPCODE_AVERAGE = command_code("AVERAGE");
inline constexpr std::uint8_t OPCODE_BROWSE = command_code("BROWSE");
inline constexpr std::uint8_t OPCODE_CALL = command_code("CALL");
inline constexpr std::uint8_t OPCODE_CANCEL = command_code("CANCEL");
inline constexpr std::uint8_t OPCODE_CASE = command_code("CASE");
inline constexpr std::uint8_t OPCODE_CHANGE = command_code("CHANGE");
inline constexpr std::uint8_t OPCODE_CLEAR = command_code("CLEAR");
inline constexpr std::uint8_t OPCODE_CLOSE = command_code("CLOSE");
inline constexpr std::uint8_t OPCODE_CONTINUE = command_code("CONTINUE");
// Which file names a COPY line holds depends on its FILE clause: `FILE_COMMANDS` has two rows that
// need the clause and one that applies only without it.
inline constexpr std::uint8_t OPCODE_COPY = command_code("COPY");
inline constexpr std::uint8_t OPCODE_COUNT = command_code("COUNT");
inline constexpr std::uint8_t OPCODE_CREATE = command_code("CREATE");
inline constexpr std::uint8_t OPCODE_DELETE = command_code("DELETE");
// One of the four declarations, with PARAMETERS, PRIVATE and PUBLIC. Their rows are marked
// `packed_operands`, so `blanks_between_operands` is false for these opcodes.
inline constexpr std::uint8_t OPCODE_DIMENSION = command_code("DIMENSION");
inline constexpr std::uint8_t OPCODE_DIR = command_code("DIR");
inline constexpr std::uint8_t OPCODE_DISPLAY = command_code("DISPLAY");
inline constexpr std::uint8_t OPCODE_DO = command_code("DO");
inline constexpr std::uint8_t OPCODE_EDIT = command_code("EDIT");
inline constexpr std::uint8_t OPCODE_EJECT = command_code("EJECT");
inline constexpr std::uint8_t OPCODE_ELSE = command_code("ELSE");
inline constexpr std::uint8_t OPCODE_ENDCASE = command_code("ENDCASE");
inline constexpr std::uint8_t OPCODE_ENDDO = command_code("ENDDO");
inline constexpr std::uint8_t OPCODE_ENDIF = command_code("ENDIF");
inline constexpr std::uint8_t OPCODE_ENDTEXT = command_code("ENDTEXT");
inline constexpr std::uint8_t OPCODE_ERASE = command_code("ERASE");
inline constexpr std::uint8_t OPCODE_EXIT = command_code("EXIT");
inline constexpr std::uint8_t OPCODE_FIND = command_code("FIND");
inline constexpr std::uint8_t OPCODE_GOTO = command_code("GOTO");
inline constexpr std::uint8_t OPCODE_HELP = command_code("HELP");
inline constexpr std::uint8_t OPCODE_IF = command_code("IF");
inline constexpr std::uint8_t OPCODE_INDEX = command_code("INDEX");
inline constexpr std::uint8_t OPCODE_INPUT = command_code("INPUT");
inline constexpr std::uint8_t OPCODE_INSERT = command_code("INSERT");
inline constexpr std::uint8_t OPCODE_JOIN = command_code("JOIN");
inline constexpr std::uint8_t OPCODE_LABEL = command_code("LABEL");
inline constexpr std::uint8_t OPCODE_LIST = command_code("LIST");
inline constexpr std::uint8_t OPCODE_LOAD = command_code("LOAD");
inline constexpr std::uint8_t OPCODE_LOCATE = command_code("LOCATE");
inline constexpr std::uint8_t OPCODE_LOOP = command_code("LOOP");
inline constexpr std::uint8_t OPCODE_MODIFY = command_code("MODIFY");
inline constexpr std::uint8_t OPCODE_ON = command_code("ON");
inline constexpr std::uint8_t OPCODE_OTHERWISE = command_code("OTHERWISE");
inline constexpr std::uint8_t OPCODE_PACK = command_code("PACK");
inline constexpr std::uint8_t OPCODE_PARAMETERS = command_code("PARAMETERS");
inline constexpr std::uint8_t OPCODE_PRIVATE = command_code("PRIVATE");
inline constexpr std::uint8_t OPCODE_PUBLIC = command_code("PUBLIC");
inline constexpr std::uint8_t OPCODE_QUIT = command_code("QUIT");
inline constexpr std::uint8_t OPCODE_READ = command_code("READ");
inline constexpr std::uint8_t OPCODE_RECALL = command_code("RECALL");
inline constexpr std::uint8_t OPCODE_REINDEX = command_code("REINDEX");
inline constexpr std::uint8_t OPCODE_RELEASE = command_code("RELEASE");
inline constexpr std::uint8_t OPCODE_RENAME = command_code("RENAME");
inline constexpr std::uint8_t OPCODE_REPLACE = command_code("REPLACE");
inline constexpr std::uint8_t OPCODE_REPORT = command_code("REPORT");
// RESTORE, like SAVE, has a file row that a SCREEN clause switches off, because the screen goes to
// a memory variable.
inline constexpr std::uint8_t OPCODE_RESTORE = command_code("RESTORE");
inline constexpr std::uint8_t OPCODE_RESUME = command_code("RESUME");
inline constexpr std::uint8_t OPCODE_RETURN = command_code("RETURN");
inline constexpr std::uint8_t OPCODE_RUN = command_code("RUN");
inline constexpr std::uint8_t OPCODE_SAVE = command_code("SAVE");
inline constexpr std::uint8_t OPCODE_SEEK = command_code("SEEK");
inline constexpr std::uint8_t OPCODE_SELECT = command_code("SELECT");
// The opcode alone does not say what is set. Each SET row in `FILE_COMMANDS` also needs a clause,
// such as PROCEDURE or INDEX, before the name behind TO counts as a file.
inline constexpr std::uint8_t OPCODE_SET = command_code("SET");
inline constexpr std::uint8_t OPCODE_SKIP = command_code("SKIP");
inline constexpr std::uint8_t OPCODE_SORT = command_code("SORT");
inline constexpr std::uint8_t OPCODE_STORE = command_code("STORE");
inline constexpr std::uint8_t OPCODE_SUM = command_code("SUM");
inline constexpr std::uint8_t OPCODE_SUSPEND = command_code("SUSPEND");
inline constexpr std::uint8_t OPCODE_TEXT = command_code("TEXT");
inline constexpr std::uint8_t OPCODE_TOTAL = command_code("TOTAL");
inline constexpr std::uint8_t OPCODE_TYPE = command_code("TYPE");
inline constexpr std::uint8_t OPCODE_UPDATE = command_code("UPDATE");
inline constexpr std::uint8_t OPCODE_USE = command_code("USE");
inline constexpr std::uint8_t OPCODE_WAIT = command_code("WAIT");
inline constexpr std::uint8_t OPCODE_ZAP = command_code("ZAP");
// Written as a number because its row has an empty word. The assertion below checks that the row
// exists and is still without a word.
inline constexpr std::uint8_t OPCODE_BARE = 0x54;  // a line written without a command word
inline constexpr std::uint8_t OPCODE_RETRY = command_code("RETRY");
inline constexpr std::uint8_t OPCODE_UNLOCK = command_code("UNLOCK");
inline constexpr std::uint8_t OPCODE_FLUSH = command_code("FLUSH");
inline constexpr std::uint8_t OPCODE_KEYBOARD = command_code("KEYBOARD");
inline constexpr std::uint8_t OPCODE_MENU = command_code("MENU");
inline constexpr std::uint8_t OPCODE_SCATTER = command_code("SCATTER");
inline constexpr std::uint8_t OPCODE_GATHER = command_code("GATHER");
inline constexpr std::uint8_t OPCODE_SCROLL = command_code("SCROLL");
inline constexpr std::uint8_t OPCODE_LITERAL = 0xFB;  // a literal line: its characters are written unchanged

// The three lines without a word of their own.
static_assert(command[static_cast<std::size_t>(command_index[OPCODE_MACRO])].word.empty() &&
              command[static_cast<std::size_t>(command_index[OPCODE_BARE])].word.empty() &&
              command[static_cast<std::size_t>(command_index[OPCODE_LITERAL])].word.empty());

// ---- Clause codes: the keywords that follow a command ----

inline constexpr std::uint8_t CLAUSE_LIST_COMMA = clause_code(",");
inline constexpr std::uint8_t CLAUSE_ALL = clause_code("ALL");
inline constexpr std::uint8_t CLAUSE_CASE = clause_code("CASE");
// Row 27 comes before "DELIMITERS" with the same code 0x2F, so only this word of the pair can be
// given to `clause_code`.
inline constexpr std::uint8_t CLAUSE_DELIMITED = clause_code("DELIMITED");
inline constexpr std::uint8_t CLAUSE_FOR = clause_code("FOR");
// Also stands for FORMAT, which shares the code 0x3E in the next row. That is why the row for SET
// FORMAT TO in file_commands.h refers to this name.
inline constexpr std::uint8_t CLAUSE_FORM = clause_code("FORM");
inline constexpr std::uint8_t CLAUSE_FUNCTION = clause_code("FUNCTION");
inline constexpr std::uint8_t CLAUSE_GET = clause_code("GET");
inline constexpr std::uint8_t CLAUSE_INDEX = clause_code("INDEX");
// Shares 0x4D with MEMOWIDTH, so a test for this code alone does not tell the two words apart.
inline constexpr std::uint8_t CLAUSE_MEMORY = clause_code("MEMORY");
inline constexpr std::uint8_t CLAUSE_OFF = clause_code("OFF");
inline constexpr std::uint8_t CLAUSE_PICTURE = clause_code("PICTURE");
inline constexpr std::uint8_t CLAUSE_PRINT = clause_code("PRINT");
inline constexpr std::uint8_t CLAUSE_SAY = clause_code("SAY");
inline constexpr std::uint8_t CLAUSE_SCREEN = clause_code("SCREEN");
inline constexpr std::uint8_t CLAUSE_TALK = clause_code("TALK");
inline constexpr std::uint8_t CLAUSE_TO = clause_code("TO");
inline constexpr std::uint8_t CLAUSE_TOP = clause_code("TOP");
// 0x6F is TYPEAHEAD too, and in the function table it is "TYPE(". A code has a meaning only
// together with the table it is looked up in.
inline constexpr std::uint8_t CLAUSE_TYPE = clause_code("TYPE");
inline constexpr std::uint8_t CLAUSE_WHILE = clause_code("WHILE");
inline constexpr std::uint8_t CLAUSE_WITH = clause_code("WITH");
// 0x7C is also the code of the built-in "ALIAS(", which has its own name, `FUNCTION_ALIAS`.
inline constexpr std::uint8_t CLAUSE_ALIAS = clause_code("ALIAS");
inline constexpr std::uint8_t CLAUSE_DATABASES = clause_code("DATABASES");
inline constexpr std::uint8_t CLAUSE_REPORT = clause_code("REPORT");
// Stands in rows 52 and 100 with the one code 0xBD, so the repeated word still compiles.
inline constexpr std::uint8_t CLAUSE_HISTORY = clause_code("HISTORY");

// ---- Operators ----

inline constexpr std::uint8_t OPERATOR_POWER = operator_code("**", operand_count::two);
// Its word is only the closing sign. `op_data` treats it as an operator on one operand, with "("
// written before and ")" after it, so a parenthesised expression keeps its brackets.
inline constexpr std::uint8_t OPERATOR_PARENTHESIS = operator_code(")", operand_count::one);
inline constexpr std::uint8_t OPERATOR_TIMES = operator_code("*", operand_count::two);
inline constexpr std::uint8_t OPERATOR_DIVIDE = operator_code("/", operand_count::two);
inline constexpr std::uint8_t OPERATOR_PLUS = operator_code("+", operand_count::two);
inline constexpr std::uint8_t OPERATOR_MINUS = operator_code("-", operand_count::two);
// Shares its word with `OPERATOR_MINUS`, and the operand count alone selects 0x77 instead of 0x08.
// With the counts swapped both lines would still compile, each with the other's code.
inline constexpr std::uint8_t OPERATOR_NEGATE = operator_code("-", operand_count::one);
inline constexpr std::uint8_t OPERATOR_LESS = operator_code("<", operand_count::two);
inline constexpr std::uint8_t OPERATOR_GREATER = operator_code(">", operand_count::two);
inline constexpr std::uint8_t OPERATOR_EQUALS = operator_code("=", operand_count::two);
inline constexpr std::uint8_t OPERATOR_NOT_EQUAL = operator_code("<>", operand_count::two);
inline constexpr std::uint8_t OPERATOR_LESS_EQUAL = operator_code("<=", operand_count::two);
inline constexpr std::uint8_t OPERATOR_GREATER_EQUAL = operator_code(">=", operand_count::two);
inline constexpr std::uint8_t OPERATOR_CONTAINS = operator_code("$", operand_count::two);
inline constexpr std::uint8_t OPERATOR_EXACTLY_EQUAL = operator_code("==", operand_count::two);
// The blanks belong to the word in the table, for the other two logical operators as well. Without
// them the lookup finds no row and compilation fails.
inline constexpr std::uint8_t OPERATOR_NOT = operator_code(" .NOT. ", operand_count::one);
inline constexpr std::uint8_t OPERATOR_AND = operator_code(" .AND. ", operand_count::two);
inline constexpr std::uint8_t OPERATOR_OR = operator_code(" .OR. ", operand_count::two);

// ---- Built-in functions and the logical constants ----

inline constexpr std::uint8_t CONSTANT_TRUE = function_code(".T.");
inline constexpr std::uint8_t CONSTANT_FALSE = function_code(".F.");
inline constexpr std::uint8_t FUNCTION_ABS = function_code("ABS(");
inline constexpr std::uint8_t FUNCTION_ALIAS = function_code("ALIAS(");
inline constexpr std::uint8_t FUNCTION_AT = function_code("AT(");
inline constexpr std::uint8_t FUNCTION_CHR = function_code("CHR(");
inline constexpr std::uint8_t FUNCTION_DATE = function_code("DATE()");
inline constexpr std::uint8_t FUNCTION_DAY = function_code("DAY(");
inline constexpr std::uint8_t FUNCTION_DTOC = function_code("DTOC(");
inline constexpr std::uint8_t FUNCTION_EOF = function_code("EOF(");
inline constexpr std::uint8_t FUNCTION_IIF = function_code("IIF(");
inline constexpr std::uint8_t FUNCTION_INT = function_code("INT(");
inline constexpr std::uint8_t FUNCTION_LEFT = function_code("LEFT(");
inline constexpr std::uint8_t FUNCTION_LEN = function_code("LEN(");
inline constexpr std::uint8_t FUNCTION_LOWER = function_code("LOWER(");
inline constexpr std::uint8_t FUNCTION_LTRIM = function_code("LTRIM(");
inline constexpr std::uint8_t FUNCTION_MAX = function_code("MAX(");
inline constexpr std::uint8_t FUNCTION_MOD = function_code("MOD(");
inline constexpr std::uint8_t FUNCTION_MONTH = function_code("MONTH(");
// The word is already closed, yet its row has an argument count of 1 and is marked
// `optional_arguments`, unlike "DATE()", which takes none. The assertion below guards this
// exception.
inline constexpr std::uint8_t FUNCTION_RECCOUNT = function_code("RECCOUNT()");
inline constexpr std::uint8_t FUNCTION_RECNO = function_code("RECNO(");
inline constexpr std::uint8_t FUNCTION_RIGHT = function_code("RIGHT(");
inline constexpr std::uint8_t FUNCTION_ROUND = function_code("ROUND(");
inline constexpr std::uint8_t FUNCTION_RTRIM = function_code("RTRIM(");
inline constexpr std::uint8_t FUNCTION_STR = function_code("STR(");
inline constexpr std::uint8_t FUNCTION_SUBSTR = function_code("SUBSTR(");
// A separate code from "RTRIM(": 0x6E here, 0xAC there. Code that looks for one of them does not
// see the other.
inline constexpr std::uint8_t FUNCTION_TRIM = function_code("TRIM(");
inline constexpr std::uint8_t FUNCTION_UPPER = function_code("UPPER(");
inline constexpr std::uint8_t FUNCTION_VAL = function_code("VAL(");
inline constexpr std::uint8_t FUNCTION_YEAR = function_code("YEAR(");

// RECCOUNT is the one built-in whose arguments may be left out that has its
// ")" in its word already: every other such word ends with its "(".
static_assert([] {
    for (const keyword& row : function) {
        // Plain rows are passed over, so words such as "DATE()" and "ROW()" may end in "()"
        // without failing the check.
        if (row.form != word_form::optional_arguments) continue;
        // The conditional picks the ending to test by code: "RECCOUNT()" must end in "()", while a
        // word such as "STR(" must end in "(". Marking a second closed word as
        // `optional_arguments` would stop the build here.
        if (row.code == FUNCTION_RECCOUNT ? !row.word.ends_with("()") : !row.word.ends_with("(")) return false;
    }
    // The loop would also pass if the RECCOUNT row became plain, since it would then be skipped.
    // This last test makes sure that the row a lookup finds is still marked.
    return is_variable_argument_function(FUNCTION_RECCOUNT);
}());

}  // namespace keldrave
