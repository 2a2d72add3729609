// Names of the code bytes that the decoder, the tests and the tools that
// assemble compiled files refer to: every command opcode, every operator,
// and the clause and function codes in use. Each name is checked against
// its table, by the word of the row that a lookup of its code finds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vocabulary/keyword.h"
#include "vocabulary/tables.h"

namespace keldrave {

// Whether a lookup of `code` through `index` finds a row of `table` whose
// word is `word`.
template <std::size_t N>
constexpr bool finds_word(const std::array<keyword, N>& table, const code_index& index, std::uint8_t code,
                          std::string_view word) {
    const auto k = index[code];
    return k >= 0 && table[static_cast<std::size_t>(k)].keyword == word;
}

constexpr bool is_command_word(std::uint8_t opcode, std::string_view word) {
    return finds_word(command, command_index, opcode, word);
}
constexpr bool is_clause_word(std::uint8_t clause, std::string_view word) {
    return finds_word(modifier, modifier_index, clause, word);
}
constexpr bool is_function_word(std::uint8_t code, std::string_view word) {
    return finds_word(function, function_index, code, word);
}
constexpr bool is_operator_word(std::uint8_t code, std::string_view word) {
    return finds_word(operator_table, operator_index, code, word);
}

// Operands that the operator with this code takes; the operator must exist.
constexpr operand_count operands_of(std::uint8_t code) {
    return op_data[static_cast<std::size_t>(operator_index[code])].lex_type;
}

// ---- Command opcodes: the byte behind the length of a line record ----

inline constexpr std::uint8_t OPCODE_MACRO = 0x01;         // a macro line: its source text is stored in the record
inline constexpr std::uint8_t OPCODE_PRINT = 0x02;         // ?: output on a new line
inline constexpr std::uint8_t OPCODE_PRINT_INLINE = 0x03;  // ??: output on the same line
inline constexpr std::uint8_t OPCODE_AT = 0x04;            // @
inline constexpr std::uint8_t OPCODE_ACCEPT = 0x05;
inline constexpr std::uint8_t OPCODE_APPEND = 0x06;
inline constexpr std::uint8_t OPCODE_AVERAGE = 0x08;
inline constexpr std::uint8_t OPCODE_BROWSE = 0x09;
inline constexpr std::uint8_t OPCODE_CALL = 0x0A;
inline constexpr std::uint8_t OPCODE_CANCEL = 0x0B;
inline constexpr std::uint8_t OPCODE_CASE = 0x0C;
inline constexpr std::uint8_t OPCODE_CHANGE = 0x0D;
inline constexpr std::uint8_t OPCODE_CLEAR = 0x0E;
inline constexpr std::uint8_t OPCODE_CLOSE = 0x0F;
inline constexpr std::uint8_t OPCODE_CONTINUE = 0x10;
inline constexpr std::uint8_t OPCODE_COPY = 0x11;
inline constexpr std::uint8_t OPCODE_COUNT = 0x12;
inline constexpr std::uint8_t OPCODE_CREATE = 0x13;
inline constexpr std::uint8_t OPCODE_DELETE = 0x14;
inline constexpr std::uint8_t OPCODE_DIMENSION = 0x15;
inline constexpr std::uint8_t OPCODE_DIR = 0x16;
inline constexpr std::uint8_t OPCODE_DISPLAY = 0x17;
inline constexpr std::uint8_t OPCODE_DO = 0x18;
inline constexpr std::uint8_t OPCODE_EDIT = 0x19;
inline constexpr std::uint8_t OPCODE_EJECT = 0x1A;
inline constexpr std::uint8_t OPCODE_ELSE = 0x1B;
inline constexpr std::uint8_t OPCODE_ENDCASE = 0x1C;
inline constexpr std::uint8_t OPCODE_ENDDO = 0x1D;
inline constexpr std::uint8_t OPCODE_ENDIF = 0x1E;
inline constexpr std::uint8_t OPCODE_ENDTEXT = 0x1F;
inline constexpr std::uint8_t OPCODE_ERASE = 0x20;
inline constexpr std::uint8_t OPCODE_EXIT = 0x21;
inline constexpr std::uint8_t OPCODE_FIND = 0x22;
inline constexpr std::uint8_t OPCODE_GOTO = 0x23;
inline constexpr std::uint8_t OPCODE_HELP = 0x24;
inline constexpr std::uint8_t OPCODE_IF = 0x25;
inline constexpr std::uint8_t OPCODE_INDEX = 0x26;
inline constexpr std::uint8_t OPCODE_INPUT = 0x27;
inline constexpr std::uint8_t OPCODE_INSERT = 0x28;
inline constexpr std::uint8_t OPCODE_JOIN = 0x29;
inline constexpr std::uint8_t OPCODE_LABEL = 0x2A;
inline constexpr std::uint8_t OPCODE_LIST = 0x2B;
inline constexpr std::uint8_t OPCODE_LOAD = 0x2C;
inline constexpr std::uint8_t OPCODE_LOCATE = 0x2D;
inline constexpr std::uint8_t OPCODE_LOOP = 0x2E;
inline constexpr std::uint8_t OPCODE_MODIFY = 0x2F;
inline constexpr std::uint8_t OPCODE_ON = 0x31;
inline constexpr std::uint8_t OPCODE_OTHERWISE = 0x32;
inline constexpr std::uint8_t OPCODE_PACK = 0x33;
inline constexpr std::uint8_t OPCODE_PARAMETERS = 0x34;
inline constexpr std::uint8_t OPCODE_PRIVATE = 0x35;
inline constexpr std::uint8_t OPCODE_PUBLIC = 0x37;
inline constexpr std::uint8_t OPCODE_QUIT = 0x38;
inline constexpr std::uint8_t OPCODE_READ = 0x39;
inline constexpr std::uint8_t OPCODE_RECALL = 0x3A;
inline constexpr std::uint8_t OPCODE_REINDEX = 0x3B;
inline constexpr std::uint8_t OPCODE_RELEASE = 0x3C;
inline constexpr std::uint8_t OPCODE_RENAME = 0x3D;
inline constexpr std::uint8_t OPCODE_REPLACE = 0x3E;
inline constexpr std::uint8_t OPCODE_REPORT = 0x3F;
inline constexpr std::uint8_t OPCODE_RESTORE = 0x40;
inline constexpr std::uint8_t OPCODE_RESUME = 0x41;
inline constexpr std::uint8_t OPCODE_RETURN = 0x42;
inline constexpr std::uint8_t OPCODE_RUN = 0x43;
inline constexpr std::uint8_t OPCODE_SAVE = 0x44;
inline constexpr std::uint8_t OPCODE_SEEK = 0x45;
inline constexpr std::uint8_t OPCODE_SELECT = 0x46;
inline constexpr std::uint8_t OPCODE_SET = 0x47;
inline constexpr std::uint8_t OPCODE_SKIP = 0x48;
inline constexpr std::uint8_t OPCODE_SORT = 0x49;
inline constexpr std::uint8_t OPCODE_STORE = 0x4A;
inline constexpr std::uint8_t OPCODE_SUM = 0x4B;
inline constexpr std::uint8_t OPCODE_SUSPEND = 0x4C;
inline constexpr std::uint8_t OPCODE_TEXT = 0x4D;
inline constexpr std::uint8_t OPCODE_TOTAL = 0x4E;
inline constexpr std::uint8_t OPCODE_TYPE = 0x4F;
inline constexpr std::uint8_t OPCODE_UPDATE = 0x50;
inline constexpr std::uint8_t OPCODE_USE = 0x51;
inline constexpr std::uint8_t OPCODE_WAIT = 0x52;
inline constexpr std::uint8_t OPCODE_ZAP = 0x53;
inline constexpr std::uint8_t OPCODE_BARE = 0x54;  // a line written without a command word
inline constexpr std::uint8_t OPCODE_RETRY = 0x58;
inline constexpr std::uint8_t OPCODE_UNLOCK = 0x5A;
inline constexpr std::uint8_t OPCODE_FLUSH = 0x5B;
inline constexpr std::uint8_t OPCODE_KEYBOARD = 0x5C;
inline constexpr std::uint8_t OPCODE_MENU = 0x5D;
inline constexpr std::uint8_t OPCODE_SCATTER = 0x5E;
inline constexpr std::uint8_t OPCODE_GATHER = 0x5F;
inline constexpr std::uint8_t OPCODE_SCROLL = 0x60;
inline constexpr std::uint8_t OPCODE_LITERAL = 0xFB;  // a literal line: its characters are written unchanged

static_assert(is_command_word(OPCODE_MACRO, ""));
static_assert(is_command_word(OPCODE_PRINT, "?"));
static_assert(is_command_word(OPCODE_PRINT_INLINE, "??"));
static_assert(is_command_word(OPCODE_AT, "@"));
static_assert(is_command_word(OPCODE_ACCEPT, "ACCEPT"));
static_assert(is_command_word(OPCODE_APPEND, "APPEND"));
static_assert(is_command_word(OPCODE_AVERAGE, "AVERAGE"));
static_assert(is_command_word(OPCODE_BROWSE, "BROWSE"));
static_assert(is_command_word(OPCODE_CALL, "CALL"));
static_assert(is_command_word(OPCODE_CANCEL, "CANCEL"));
static_assert(is_command_word(OPCODE_CASE, "CASE"));
static_assert(is_command_word(OPCODE_CHANGE, "CHANGE"));
static_assert(is_command_word(OPCODE_CLEAR, "CLEAR"));
static_assert(is_command_word(OPCODE_CLOSE, "CLOSE"));
static_assert(is_command_word(OPCODE_CONTINUE, "CONTINUE"));
static_assert(is_command_word(OPCODE_COPY, "COPY"));
static_assert(is_command_word(OPCODE_COUNT, "COUNT"));
static_assert(is_command_word(OPCODE_CREATE, "CREATE"));
static_assert(is_command_word(OPCODE_DELETE, "DELETE"));
static_assert(is_command_word(OPCODE_DIMENSION, "DIMENSION"));
static_assert(is_command_word(OPCODE_DIR, "DIR"));
static_assert(is_command_word(OPCODE_DISPLAY, "DISPLAY"));
static_assert(is_command_word(OPCODE_DO, "DO"));
static_assert(is_command_word(OPCODE_EDIT, "EDIT"));
static_assert(is_command_word(OPCODE_EJECT, "EJECT"));
static_assert(is_command_word(OPCODE_ELSE, "ELSE"));
static_assert(is_command_word(OPCODE_ENDCASE, "ENDCASE"));
static_assert(is_command_word(OPCODE_ENDDO, "ENDDO"));
static_assert(is_command_word(OPCODE_ENDIF, "ENDIF"));
static_assert(is_command_word(OPCODE_ENDTEXT, "ENDTEXT"));
static_assert(is_command_word(OPCODE_ERASE, "ERASE"));
static_assert(is_command_word(OPCODE_EXIT, "EXIT"));
static_assert(is_command_word(OPCODE_FIND, "FIND"));
static_assert(is_command_word(OPCODE_GOTO, "GOTO"));
static_assert(is_command_word(OPCODE_HELP, "HELP"));
static_assert(is_command_word(OPCODE_IF, "IF"));
static_assert(is_command_word(OPCODE_INDEX, "INDEX"));
static_assert(is_command_word(OPCODE_INPUT, "INPUT"));
static_assert(is_command_word(OPCODE_INSERT, "INSERT"));
static_assert(is_command_word(OPCODE_JOIN, "JOIN"));
static_assert(is_command_word(OPCODE_LABEL, "LABEL"));
static_assert(is_command_word(OPCODE_LIST, "LIST"));
static_assert(is_command_word(OPCODE_LOAD, "LOAD"));
static_assert(is_command_word(OPCODE_LOCATE, "LOCATE"));
static_assert(is_command_word(OPCODE_LOOP, "LOOP"));
static_assert(is_command_word(OPCODE_MODIFY, "MODIFY"));
static_assert(is_command_word(OPCODE_ON, "ON"));
static_assert(is_command_word(OPCODE_OTHERWISE, "OTHERWISE"));
static_assert(is_command_word(OPCODE_PACK, "PACK"));
static_assert(is_command_word(OPCODE_PARAMETERS, "PARAMETERS"));
static_assert(is_command_word(OPCODE_PRIVATE, "PRIVATE"));
static_assert(is_command_word(OPCODE_PUBLIC, "PUBLIC"));
static_assert(is_command_word(OPCODE_QUIT, "QUIT"));
static_assert(is_command_word(OPCODE_READ, "READ"));
static_assert(is_command_word(OPCODE_RECALL, "RECALL"));
static_assert(is_command_word(OPCODE_REINDEX, "REINDEX"));
static_assert(is_command_word(OPCODE_RELEASE, "RELEASE"));
static_assert(is_command_word(OPCODE_RENAME, "RENAME"));
static_assert(is_command_word(OPCODE_REPLACE, "REPLACE"));
static_assert(is_command_word(OPCODE_REPORT, "REPORT"));
static_assert(is_command_word(OPCODE_RESTORE, "RESTORE"));
static_assert(is_command_word(OPCODE_RESUME, "RESUME"));
static_assert(is_command_word(OPCODE_RETURN, "RETURN"));
static_assert(is_command_word(OPCODE_RUN, "RUN"));
static_assert(is_command_word(OPCODE_SAVE, "SAVE"));
static_assert(is_command_word(OPCODE_SEEK, "SEEK"));
static_assert(is_command_word(OPCODE_SELECT, "SELECT"));
static_assert(is_command_word(OPCODE_SET, "SET"));
static_assert(is_command_word(OPCODE_SKIP, "SKIP"));
static_assert(is_command_word(OPCODE_SORT, "SORT"));
static_assert(is_command_word(OPCODE_STORE, "STORE"));
static_assert(is_command_word(OPCODE_SUM, "SUM"));
static_assert(is_command_word(OPCODE_SUSPEND, "SUSPEND"));
static_assert(is_command_word(OPCODE_TEXT, "TEXT"));
static_assert(is_command_word(OPCODE_TOTAL, "TOTAL"));
static_assert(is_command_word(OPCODE_TYPE, "TYPE"));
static_assert(is_command_word(OPCODE_UPDATE, "UPDATE"));
static_assert(is_command_word(OPCODE_USE, "USE"));
static_assert(is_command_word(OPCODE_WAIT, "WAIT"));
static_assert(is_command_word(OPCODE_ZAP, "ZAP"));
static_assert(is_command_word(OPCODE_BARE, ""));
static_assert(is_command_word(OPCODE_RETRY, "RETRY"));
static_assert(is_command_word(OPCODE_UNLOCK, "UNLOCK"));
static_assert(is_command_word(OPCODE_FLUSH, "FLUSH"));
static_assert(is_command_word(OPCODE_KEYBOARD, "KEYBOARD"));
static_assert(is_command_word(OPCODE_MENU, "MENU"));
static_assert(is_command_word(OPCODE_SCATTER, "SCATTER"));
static_assert(is_command_word(OPCODE_GATHER, "GATHER"));
static_assert(is_command_word(OPCODE_SCROLL, "SCROLL"));
static_assert(is_command_word(OPCODE_LITERAL, ""));

// ---- Clause codes: the keywords that follow a command ----

inline constexpr std::uint8_t CLAUSE_LIST_COMMA = 0x07;
inline constexpr std::uint8_t CLAUSE_ALL = 0x15;
inline constexpr std::uint8_t CLAUSE_CASE = 0x20;
inline constexpr std::uint8_t CLAUSE_DELIMITED = 0x2F;
inline constexpr std::uint8_t CLAUSE_FOR = 0x3D;
inline constexpr std::uint8_t CLAUSE_FORM = 0x3E;
inline constexpr std::uint8_t CLAUSE_FUNCTION = 0x40;
inline constexpr std::uint8_t CLAUSE_GET = 0x41;
inline constexpr std::uint8_t CLAUSE_INDEX = 0x44;
inline constexpr std::uint8_t CLAUSE_MEMORY = 0x4D;
inline constexpr std::uint8_t CLAUSE_OFF = 0x51;
inline constexpr std::uint8_t CLAUSE_PICTURE = 0x54;
inline constexpr std::uint8_t CLAUSE_PRINT = 0x57;
inline constexpr std::uint8_t CLAUSE_SAY = 0x5F;
inline constexpr std::uint8_t CLAUSE_SCREEN = 0x60;
inline constexpr std::uint8_t CLAUSE_TALK = 0x6A;
inline constexpr std::uint8_t CLAUSE_TO = 0x6C;
inline constexpr std::uint8_t CLAUSE_TOP = 0x6D;
inline constexpr std::uint8_t CLAUSE_TYPE = 0x6F;
inline constexpr std::uint8_t CLAUSE_WHILE = 0x73;
inline constexpr std::uint8_t CLAUSE_WITH = 0x74;
inline constexpr std::uint8_t CLAUSE_ALIAS = 0x7C;
inline constexpr std::uint8_t CLAUSE_DATABASES = 0x7F;
inline constexpr std::uint8_t CLAUSE_REPORT = 0x82;
inline constexpr std::uint8_t CLAUSE_HISTORY = 0xBD;

static_assert(is_clause_word(CLAUSE_LIST_COMMA, ","));
static_assert(is_clause_word(CLAUSE_ALL, "ALL"));
static_assert(is_clause_word(CLAUSE_CASE, "CASE"));
static_assert(is_clause_word(CLAUSE_DELIMITED, "DELIMITED"));
static_assert(is_clause_word(CLAUSE_FOR, "FOR"));
static_assert(is_clause_word(CLAUSE_FORM, "FORM"));
static_assert(is_clause_word(CLAUSE_FUNCTION, "FUNCTION"));
static_assert(is_clause_word(CLAUSE_GET, "GET"));
static_assert(is_clause_word(CLAUSE_INDEX, "INDEX"));
static_assert(is_clause_word(CLAUSE_MEMORY, "MEMORY"));
static_assert(is_clause_word(CLAUSE_OFF, "OFF"));
static_assert(is_clause_word(CLAUSE_PICTURE, "PICTURE"));
static_assert(is_clause_word(CLAUSE_PRINT, "PRINT"));
static_assert(is_clause_word(CLAUSE_SAY, "SAY"));
static_assert(is_clause_word(CLAUSE_SCREEN, "SCREEN"));
static_assert(is_clause_word(CLAUSE_TALK, "TALK"));
static_assert(is_clause_word(CLAUSE_TO, "TO"));
static_assert(is_clause_word(CLAUSE_TOP, "TOP"));
static_assert(is_clause_word(CLAUSE_TYPE, "TYPE"));
static_assert(is_clause_word(CLAUSE_WHILE, "WHILE"));
static_assert(is_clause_word(CLAUSE_WITH, "WITH"));
static_assert(is_clause_word(CLAUSE_ALIAS, "ALIAS"));
static_assert(is_clause_word(CLAUSE_DATABASES, "DATABASES"));
static_assert(is_clause_word(CLAUSE_REPORT, "REPORT"));
static_assert(is_clause_word(CLAUSE_HISTORY, "HISTORY"));

// ---- Operators ----

inline constexpr std::uint8_t OPERATOR_POWER = 0x05;
inline constexpr std::uint8_t OPERATOR_PARENTHESIS = 0x03;
inline constexpr std::uint8_t OPERATOR_TIMES = 0x04;
inline constexpr std::uint8_t OPERATOR_DIVIDE = 0x0C;
inline constexpr std::uint8_t OPERATOR_PLUS = 0x06;
inline constexpr std::uint8_t OPERATOR_MINUS = 0x08;
inline constexpr std::uint8_t OPERATOR_NEGATE = 0x77;
inline constexpr std::uint8_t OPERATOR_LESS = 0x0D;
inline constexpr std::uint8_t OPERATOR_GREATER = 0x11;
inline constexpr std::uint8_t OPERATOR_EQUALS = 0x10;
inline constexpr std::uint8_t OPERATOR_NOT_EQUAL = 0x0F;
inline constexpr std::uint8_t OPERATOR_LESS_EQUAL = 0x0E;
inline constexpr std::uint8_t OPERATOR_GREATER_EQUAL = 0x12;
inline constexpr std::uint8_t OPERATOR_CONTAINS = 0x01;
inline constexpr std::uint8_t OPERATOR_EXACTLY_EQUAL = 0x49;
inline constexpr std::uint8_t OPERATOR_NOT = 0x0A;
inline constexpr std::uint8_t OPERATOR_AND = 0x09;
inline constexpr std::uint8_t OPERATOR_OR = 0x0B;

static_assert(is_operator_word(OPERATOR_POWER, "**"));
static_assert(is_operator_word(OPERATOR_PARENTHESIS, ")"));
static_assert(is_operator_word(OPERATOR_TIMES, "*"));
static_assert(is_operator_word(OPERATOR_DIVIDE, "/"));
static_assert(is_operator_word(OPERATOR_PLUS, "+"));
static_assert(is_operator_word(OPERATOR_MINUS, "-"));
static_assert(is_operator_word(OPERATOR_NEGATE, "-"));
static_assert(is_operator_word(OPERATOR_LESS, "<"));
static_assert(is_operator_word(OPERATOR_GREATER, ">"));
static_assert(is_operator_word(OPERATOR_EQUALS, "="));
static_assert(is_operator_word(OPERATOR_NOT_EQUAL, "<>"));
static_assert(is_operator_word(OPERATOR_LESS_EQUAL, "<="));
static_assert(is_operator_word(OPERATOR_GREATER_EQUAL, ">="));
static_assert(is_operator_word(OPERATOR_CONTAINS, "$"));
static_assert(is_operator_word(OPERATOR_EXACTLY_EQUAL, "=="));
static_assert(is_operator_word(OPERATOR_NOT, " .NOT. "));
static_assert(is_operator_word(OPERATOR_AND, " .AND. "));
static_assert(is_operator_word(OPERATOR_OR, " .OR. "));
// The two minus signs share a word and differ in their operands.
static_assert(operands_of(OPERATOR_MINUS) == operand_count::two && operands_of(OPERATOR_NEGATE) == operand_count::one);

// ---- Built-in functions and the logical constants ----

inline constexpr std::uint8_t CONSTANT_TRUE = 0xC7;
inline constexpr std::uint8_t CONSTANT_FALSE = 0xC8;
inline constexpr std::uint8_t FUNCTION_ABS = 0x91;
inline constexpr std::uint8_t FUNCTION_ALIAS = 0x7C;
inline constexpr std::uint8_t FUNCTION_AT = 0x1A;
inline constexpr std::uint8_t FUNCTION_CHR = 0x22;
inline constexpr std::uint8_t FUNCTION_DATE = 0x2A;
inline constexpr std::uint8_t FUNCTION_DAY = 0x2B;
inline constexpr std::uint8_t FUNCTION_DTOC = 0x32;
inline constexpr std::uint8_t FUNCTION_EOF = 0x35;
inline constexpr std::uint8_t FUNCTION_IIF = 0x99;
inline constexpr std::uint8_t FUNCTION_INT = 0x45;
inline constexpr std::uint8_t FUNCTION_LEFT = 0x9F;
inline constexpr std::uint8_t FUNCTION_LEN = 0x47;
inline constexpr std::uint8_t FUNCTION_LOWER = 0x4B;
inline constexpr std::uint8_t FUNCTION_LTRIM = 0xA0;
inline constexpr std::uint8_t FUNCTION_MAX = 0xA2;
inline constexpr std::uint8_t FUNCTION_MOD = 0xA5;
inline constexpr std::uint8_t FUNCTION_MONTH = 0x4E;
inline constexpr std::uint8_t FUNCTION_RECCOUNT = 0xA9;
inline constexpr std::uint8_t FUNCTION_RECNO = 0x5A;
inline constexpr std::uint8_t FUNCTION_RIGHT = 0xAB;
inline constexpr std::uint8_t FUNCTION_ROUND = 0x5D;
inline constexpr std::uint8_t FUNCTION_RTRIM = 0xAC;
inline constexpr std::uint8_t FUNCTION_STR = 0x67;
inline constexpr std::uint8_t FUNCTION_SUBSTR = 0x69;
inline constexpr std::uint8_t FUNCTION_TRIM = 0x6E;
inline constexpr std::uint8_t FUNCTION_UPPER = 0x70;
inline constexpr std::uint8_t FUNCTION_VAL = 0x72;
inline constexpr std::uint8_t FUNCTION_YEAR = 0x75;

static_assert(is_function_word(CONSTANT_TRUE, ".T."));
static_assert(is_function_word(CONSTANT_FALSE, ".F."));
static_assert(is_function_word(FUNCTION_ABS, "ABS("));
static_assert(is_function_word(FUNCTION_ALIAS, "ALIAS("));
static_assert(is_function_word(FUNCTION_AT, "AT("));
static_assert(is_function_word(FUNCTION_CHR, "CHR("));
static_assert(is_function_word(FUNCTION_DATE, "DATE()"));
static_assert(is_function_word(FUNCTION_DAY, "DAY("));
static_assert(is_function_word(FUNCTION_DTOC, "DTOC("));
static_assert(is_function_word(FUNCTION_EOF, "EOF("));
static_assert(is_function_word(FUNCTION_IIF, "IIF("));
static_assert(is_function_word(FUNCTION_INT, "INT("));
static_assert(is_function_word(FUNCTION_LEFT, "LEFT("));
static_assert(is_function_word(FUNCTION_LEN, "LEN("));
static_assert(is_function_word(FUNCTION_LOWER, "LOWER("));
static_assert(is_function_word(FUNCTION_LTRIM, "LTRIM("));
static_assert(is_function_word(FUNCTION_MAX, "MAX("));
static_assert(is_function_word(FUNCTION_MOD, "MOD("));
static_assert(is_function_word(FUNCTION_MONTH, "MONTH("));
static_assert(is_function_word(FUNCTION_RECCOUNT, "RECCOUNT()"));
static_assert(is_function_word(FUNCTION_RECNO, "RECNO("));
static_assert(is_function_word(FUNCTION_RIGHT, "RIGHT("));
static_assert(is_function_word(FUNCTION_ROUND, "ROUND("));
static_assert(is_function_word(FUNCTION_RTRIM, "RTRIM("));
static_assert(is_function_word(FUNCTION_STR, "STR("));
static_assert(is_function_word(FUNCTION_SUBSTR, "SUBSTR("));
static_assert(is_function_word(FUNCTION_TRIM, "TRIM("));
static_assert(is_function_word(FUNCTION_UPPER, "UPPER("));
static_assert(is_function_word(FUNCTION_VAL, "VAL("));
static_assert(is_function_word(FUNCTION_YEAR, "YEAR("));
// RECCOUNT is the one built-in whose arguments may be left out that has its
// ")" in its word already: every other such word ends with its "(".
static_assert([] {
    for (const keyword& row : function) {
        if (row.form != word_form::optional_arguments) continue;
        if (row.opcode == FUNCTION_RECCOUNT ? !row.keyword.ends_with("()") : !row.keyword.ends_with("(")) return false;
    }
    return is_variable_argument_function(FUNCTION_RECCOUNT);
}());

}  // namespace keldrave
