// The fixed code tables. Rows stand in the order of the compiler's own
// tables: lookups take the first match, and the clause table holds several
// codes twice, so neither the order nor the repeated rows may change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vocabulary/keyword.h"

namespace keldrave {

// Command keyword of a line, by its opcode. 0x01 (macro line), 0x54 (bare
// line) and 0xFB (literal line) have no word of their own. The declarations
// are marked packed_operands.
inline constexpr std::array<keyword, 90> command{{
    {0x01, ""            },  // 0
    {0x02, "?"           },  // 1
    {0x03, "??"          },  // 2
    {0x04, "@"           },  // 3
    {0x05, "ACCEPT"      },  // 4
    {0x06, "APPEND"      },  // 5
    {0x08, "AVERAGE"     },  // 6
    {0x09, "BROWSE"      },  // 7
    {0x0A, "CALL"        },  // 8
    {0x0B, "CANCEL"      },  // 9
    {0x0C, "CASE"        },  // 10
    {0x0D, "CHANGE"      },  // 11
    {0x0E, "CLEAR"       },  // 12
    {0x0F, "CLOSE"       },  // 13
    {0x10, "CONTINUE"    },  // 14
    {0x11, "COPY"        },  // 15
    {0x12, "COUNT"       },  // 16
    {0x13, "CREATE"      },  // 17
    {0x14, "DELETE"      },  // 18
    {0x15, "DIMENSION"   , 0, word_form::packed_operands},  // 19
    {0x16, "DIR"         },  // 20
    {0x17, "DISPLAY"     },  // 21
    {0x18, "DO"          },  // 22
    {0x19, "EDIT"        },  // 23
    {0x1A, "EJECT"       },  // 24
    {0x1B, "ELSE"        },  // 25
    {0x1C, "ENDCASE"     },  // 26
    {0x1D, "ENDDO"       },  // 27
    {0x1E, "ENDIF"       },  // 28
    {0x1F, "ENDTEXT"     },  // 29
    {0x20, "ERASE"       },  // 30
    {0x21, "EXIT"        },  // 31
    {0x22, "FIND"        },  // 32
    {0x23, "GOTO"        },  // 33
    {0x24, "HELP"        },  // 34
    {0x25, "IF"          },  // 35
    {0x26, "INDEX"       },  // 36
    {0x27, "INPUT"       },  // 37
    {0x28, "INSERT"      },  // 38
    {0x29, "JOIN"        },  // 39
    {0x2A, "LABEL"       },  // 40
    {0x2B, "LIST"        },  // 41
    {0x2C, "LOAD"        },  // 42
    {0x2D, "LOCATE"      },  // 43
    {0x2E, "LOOP"        },  // 44
    {0x2F, "MODIFY"      },  // 45
    {0x31, "ON"          },  // 46
    {0x32, "OTHERWISE"   },  // 47
    {0x33, "PACK"        },  // 48
    {0x34, "PARAMETERS"  , 0, word_form::packed_operands},  // 49
    {0x35, "PRIVATE"     , 0, word_form::packed_operands},  // 50
    {0x37, "PUBLIC"      , 0, word_form::packed_operands},  // 51
    {0x38, "QUIT"        },  // 52
    {0x39, "READ"        },  // 53
    {0x3A, "RECALL"      },  // 54
    {0x3B, "REINDEX"     },  // 55
    {0x3C, "RELEASE"     },  // 56
    {0x3D, "RENAME"      },  // 57
    {0x3E, "REPLACE"     },  // 58
    {0x3F, "REPORT"      },  // 59
    {0x40, "RESTORE"     },  // 60
    {0x41, "RESUME"      },  // 61
    {0x42, "RETURN"      },  // 62
    {0x43, "RUN"         },  // 63
    {0x44, "SAVE"        },  // 64
    {0x45, "SEEK"        },  // 65
    {0x46, "SELECT"      },  // 66
    {0x47, "SET"         },  // 67
    {0x48, "SKIP"        },  // 68
    {0x49, "SORT"        },  // 69
    {0x4A, "STORE"       },  // 70
    {0x4B, "SUM"         },  // 71
    {0x4C, "SUSPEND"     },  // 72
    {0x4D, "TEXT"        },  // 73
    {0x4E, "TOTAL"       },  // 74
    {0x4F, "TYPE"        },  // 75
    {0x50, "UPDATE"      },  // 76
    {0x51, "USE"         },  // 77
    {0x52, "WAIT"        },  // 78
    {0x53, "ZAP"         },  // 79
    {0x54, ""            },  // 80
    {0x58, "RETRY"       },  // 81
    {0x5A, "UNLOCK"      },  // 82
    {0x5B, "FLUSH"       },  // 83
    {0x5C, "KEYBOARD"    },  // 84
    {0x5D, "MENU"        },  // 85
    {0x5E, "SCATTER"     },  // 86
    {0x5F, "GATHER"      },  // 87
    {0x60, "SCROLL"      },  // 88
    {0xFB, ""            },  // 89
}};

// Clause keywords that follow a command. 0x07 is the comma of a clause
// list. TYPE/TYPEAHEAD, DELIMITED/DELIMITERS, FORM/FORMAT and
// MEMORY/MEMOWIDTH are pairs whose second row is written under some
// commands (CLAUSE_TWINS in clauses.h); the other repeated rows are never
// reached.
inline constexpr std::array<keyword, 121> clause_table{{
    {0x7C, "ALIAS"       },  // 0
    {0x44, "INDEX"       },  // 1
    {0xCE, "EXCLUSIVE"   },  // 2
    {0xC0, "SAMPLE"      },  // 3
    {0x79, "CLEAR"       },  // 4
    {0x6C, "TO"          },  // 5
    {0x8F, "DOUBLE"      },  // 6
    {0x07, ","           },  // 7
    {0xDA, "BOX"         },  // 8
    {0x54, "PICTURE"     },  // 9
    {0x5F, "SAY"         },  // 10
    {0x40, "FUNCTION"    },  // 11
    {0xC6, "TITLE"       },  // 12
    {0x41, "GET"         },  // 13
    {0x7A, "RANGE"       },  // 14
    {0xD8, "VALID"       },  // 15
    {0xB6, "NOAPPEND"    },  // 16
    {0xD9, "PROMPT"      },  // 17
    {0xA3, "MESSAGE"     },  // 18
    {0x88, "MENU"        },  // 19
    {0x74, "WITH"        },  // 20
    {0x3F, "FROM"        },  // 21
    {0x3D, "FOR"         },  // 22
    {0x73, "WHILE"       },  // 23
    {0x3B, "FIELDS"      },  // 24
    {0x6F, "TYPE"        },  // 25
    {0x6F, "TYPEAHEAD"   },  // 26
    {0x2F, "DELIMITED"   },  // 27
    {0x2F, "DELIMITERS"  },  // 28
    {0x1C, "BLANK"       },  // 29
    {0x61, "SDF"         },  // 30
    {0x3C, "FILE"        },  // 31
    {0x68, "STRUCTURE"   },  // 32
    {0x39, "EXTENDED"    },  // 33
    {0xB9, "LOCK"        },  // 34
    {0xB4, "FREEZE"      },  // 35
    {0xB5, "NOFOLLOW"    },  // 36
    {0xB7, "NOMENU"      },  // 37
    {0xB8, "WIDTH"       },  // 38
    {0xD4, "NOMODIFY"    },  // 39
    {0x81, "LABEL"       },  // 40
    {0x82, "REPORT"      },  // 41
    {0xBB, "VIEW"        },  // 42
    {0xBC, "ENVIRONMENT" },  // 43
    {0x15, "ALL"         },  // 44
    {0x4F, "NEXT"        },  // 45
    {0x5B, "RECORD"      },  // 46
    {0xB3, "REST"        },  // 47
    {0x57, "PRINT"       },  // 48
    {0x51, "OFF"         },  // 49
    {0x52, "ON"          },  // 50
    {0x48, "LIKE"        },  // 51
    {0xBD, "HISTORY"     },  // 52
    {0xBE, "LAST"        },  // 53
    {0x65, "STATUS"      },  // 54
    {0x20, "CASE"        },  // 55
    {0x6D, "TOP"         },  // 56
    {0x1E, "BOTTOM"      },  // 57
    {0x19, "BEFORE"      },  // 58
    {0x3E, "FORM"        },  // 59
    {0x3E, "FORMAT"      },  // 60
    {0xDD, "BAR"         },  // 61
    {0x7B, "SAVE"        },  // 62
    {0x26, "COMMAND"     },  // 63
    {0x82, "REPORT"      },  // 64
    {0x94, "ERROR"       },  // 65
    {0x36, "ESCAPE"      },  // 66
    {0xC1, "KEY"         },  // 67
    {0x38, "EXCEPT"      },  // 68
    {0xC2, "MODULE"      },  // 69
    {0x55, "PLAIN"       },  // 70
    {0x80, "NOEJECT"     },  // 71
    {0xC9, "SUMMARY"     },  // 72
    {0x14, "ADDITIVE"    },  // 73
    {0x60, "SCREEN"      },  // 74
    {0x7D, "MASTER"      },  // 75
    {0x16, "ALTERNATE"   },  // 76
    {0x1B, "BELL"        },  // 77
    {0x1F, "CARRY"       },  // 78
    {0x90, "CENTURY"     },  // 79
    {0x25, "COLOR"       },  // 80
    {0x27, "CONFIRM"     },  // 81
    {0x28, "CONSOLE"     },  // 82
    {0x7F, "DATABASES"   },  // 83
    {0x2A, "DATE"        },  // 84
    {0x2C, "DEBUG"       },  // 85
    {0x83, "DECIMALS"    },  // 86
    {0x2D, "DEFAULT"     },  // 87
    {0x2E, "DELETED"     },  // 88
    {0x84, "DEVICE"      },  // 89
    {0x60, "SCREEN"      },  // 90
    {0x57, "PRINT"       },  // 91
    {0xC4, "DOHISTORY"   },  // 92
    {0x33, "ECHO"        },  // 93
    {0x37, "EXACT"       },  // 94
    {0x85, "FILTER"      },  // 95
    {0x86, "FIXED"       },  // 96
    {0x40, "FUNCTION"    },  // 97
    {0x43, "HEADING"     },  // 98
    {0x87, "HELP"        },  // 99
    {0xBD, "HISTORY"     },  // 100
    {0x44, "INDEX"       },  // 101
    {0x46, "INTENSITY"   },  // 102
    {0x4C, "MARGIN"      },  // 103
    {0x4D, "MEMORY"      },  // 104
    {0x4D, "MEMOWIDTH"   },  // 105
    {0xD5, "ODOMETER"    },  // 106
    {0xC5, "ORDER"       },  // 107
    {0x89, "PATH"        },  // 108
    {0x7E, "PROCEDURE"   },  // 109
    {0x8A, "RELATION"    },  // 110
    {0x8E, "INTO"        },  // 111
    {0x8B, "SAFETY"      },  // 112
    {0x8C, "SCOREBOARD"  },  // 113
    {0x66, "STEP"        },  // 114
    {0x6A, "TALK"        },  // 115
    {0x8D, "UNIQUE"      },  // 116
    {0x5C, "REPLACE"     },  // 117
    {0x34, "PROGRAM"     },  // 118
    {0x42, "GETS"        },  // 119
    {0x59, "RANDOM"      },  // 120
}};

// Built-in functions and the logical constants; `data` is the argument
// count a call consumes (0 for those written without arguments), and the
// built-ins whose arguments may be left out are marked optional_arguments.
inline constexpr std::array<keyword, 79> function{{
    {0xC7, ".T."         , 0},  // 0
    {0xC8, ".F."         , 0},  // 1
    {0x91, "ABS("        , 1},  // 2
    {0x7C, "ALIAS("      , 1, word_form::optional_arguments},  // 3
    {0x17, "ASC("        , 1},  // 4
    {0x1A, "AT("         , 2},  // 5
    {0x1D, "BOF("        , 1, word_form::optional_arguments},  // 6
    {0x21, "CDOW("       , 1},  // 7
    {0x22, "CHR("        , 1},  // 8
    {0x23, "CMONTH("     , 1},  // 9
    {0x24, "COL()"       , 0},  // 10
    {0x29, "CTOD("       , 1},  // 11
    {0x2A, "DATE()"      , 0},  // 12
    {0x2B, "DAY("        , 1},  // 13
    {0x92, "DBF("        , 1, word_form::optional_arguments},  // 14
    {0x2E, "DELETED("    , 1, word_form::optional_arguments},  // 15
    {0x93, "DISKSPACE()" , 0},  // 16
    {0x31, "DOW("        , 1},  // 17
    {0x32, "DTOC("       , 1, word_form::optional_arguments},  // 18
    {0x35, "EOF("        , 1, word_form::optional_arguments},  // 19
    {0x94, "ERROR()"     , 0},  // 20
    {0x3A, "EXP("        , 1},  // 21
    {0xD3, "FCOUNT("     , 1, word_form::optional_arguments},  // 22
    {0x3B, "FIELD("      , 3, word_form::optional_arguments},  // 23
    {0x3C, "FILE("       , 1},  // 24
    {0x95, "FKLABEL("    , 1},  // 25
    {0x96, "FKMAX()"     , 0},  // 26
    {0xCC, "FLOCK()"     , 0},  // 27
    {0x97, "FOUND("      , 1, word_form::optional_arguments},  // 28
    {0x98, "GETENV("     , 1},  // 29
    {0x99, "IIF("        , 3},  // 30
    {0x9A, "INKEY("      , 1, word_form::optional_arguments},  // 31
    {0x45, "INT("        , 1},  // 32
    {0x9B, "ISALPHA("    , 1},  // 33
    {0x9C, "ISCOLOR()"   , 0},  // 34
    {0x9D, "ISLOWER("    , 1},  // 35
    {0x9E, "ISUPPER("    , 1},  // 36
    {0x9F, "LEFT("       , 2},  // 37
    {0x47, "LEN("        , 1},  // 38
    {0x4A, "LOG("        , 1},  // 39
    {0x4B, "LOWER("      , 1},  // 40
    {0xA0, "LTRIM("      , 1},  // 41
    {0xA1, "LUPDATE()"   , 0},  // 42
    {0xA2, "MAX("        , 2},  // 43
    {0xA3, "MESSAGE("    , 1, word_form::optional_arguments},  // 44
    {0xA5, "MOD("        , 2},  // 45
    {0x4E, "MONTH("      , 1},  // 46
    {0xA6, "NDX("        , 1},  // 47
    {0xA7, "OS()"        , 0},  // 48
    {0x53, "PCOL()"      , 0},  // 49
    {0x58, "PROW()"      , 0},  // 50
    {0xA8, "READKEY()"   , 0},  // 51
    {0xA9, "RECCOUNT()"  , 1, word_form::optional_arguments},  // 52
    {0x5A, "RECNO("      , 1, word_form::optional_arguments},  // 53
    {0xAA, "RECSIZE("    , 1, word_form::optional_arguments},  // 54
    {0x5C, "REPLICATE("  , 2},  // 55
    {0xAB, "RIGHT("      , 2},  // 56
    {0xCA, "RLOCK()"     , 0},  // 57
    {0xB9, "LOCK()"      , 0},  // 58
    {0x5D, "ROUND("      , 2},  // 59
    {0x5E, "ROW()"       , 0},  // 60
    {0xAC, "RTRIM("      , 1},  // 61
    {0xD6, "SELECT()"    , 0},  // 62
    {0xDC, "SOUNDEX("    , 1},  // 63
    {0x63, "SPACE("      , 1},  // 64
    {0x64, "SQRT("       , 1},  // 65
    {0x67, "STR("        , 3, word_form::optional_arguments},  // 66
    {0xAD, "STUFF("      , 4},  // 67
    {0x69, "SUBSTR("     , 3, word_form::optional_arguments},  // 68
    {0xD2, "SYS("        , 1, word_form::optional_arguments},  // 69
    {0x6B, "TIME("       , 1, word_form::optional_arguments},  // 70
    {0xAE, "TRANSFORM("  , 2},  // 71
    {0x6E, "TRIM("       , 1},  // 72
    {0x6F, "TYPE("       , 1},  // 73
    {0xD7, "UPDATED()"   , 0},  // 74
    {0x70, "UPPER("      , 1},  // 75
    {0x72, "VAL("        , 1},  // 76
    {0xAF, "VERSION()"   , 0},  // 77
    {0x75, "YEAR("       , 1},  // 78
}};

// Operators. 0x03 is the parenthesis, 0x77 the one-operand minus, 0x08 the
// two-operand minus.
inline constexpr std::array<keyword, 18> operator_table{{
    {0x05, "**"      },  // 0
    {0x03, ")"       },  // 1
    {0x04, "*"       },  // 2
    {0x0C, "/"       },  // 3
    {0x06, "+"       },  // 4
    {0x08, "-"       },  // 5
    {0x77, "-"       },  // 6
    {0x0D, "<"       },  // 7
    {0x11, ">"       },  // 8
    {0x10, "="       },  // 9
    {0x0F, "<>"      },  // 10
    {0x0E, "<="      },  // 11
    {0x12, ">="      },  // 12
    {0x01, "$"       },  // 13
    {0x49, "=="      },  // 14
    {0x0A, " .NOT. " },  // 15
    {0x09, " .AND. " },  // 16
    {0x0B, " .OR. "  },  // 17
}};

// Rendering of each operator, row for row with operator_table, with the
// count of operands it takes. The logical operators carry their blanks.
inline constexpr std::array<opdata, 18> op_data{{
    {"**"      , operand_count::two, ""        , "**"      , ""  },  // 0 0x05
    {")"       , operand_count::one, "("       , ""        , ")" },  // 1 0x03
    {"*"       , operand_count::two, ""        , "*"       , ""  },  // 2 0x04
    {"/"       , operand_count::two, ""        , "/"       , ""  },  // 3 0x0C
    {"+"       , operand_count::two, ""        , "+"       , ""  },  // 4 0x06
    {"-"       , operand_count::two, ""        , "-"       , ""  },  // 5 0x08
    {"-"       , operand_count::one, "-"       , ""        , ""  },  // 6 0x77
    {"<"       , operand_count::two, ""        , "<"       , ""  },  // 7 0x0D
    {">"       , operand_count::two, ""        , ">"       , ""  },  // 8 0x11
    {"="       , operand_count::two, ""        , "="       , ""  },  // 9 0x10
    {"<>"      , operand_count::two, ""        , "<>"      , ""  },  // 10 0x0F
    {"<="      , operand_count::two, ""        , "<="      , ""  },  // 11 0x0E
    {">="      , operand_count::two, ""        , ">="      , ""  },  // 12 0x12
    {"$"       , operand_count::two, ""        , "$"       , ""  },  // 13 0x01
    {"=="      , operand_count::two, ""        , "=="      , ""  },  // 14 0x49
    {" .NOT. " , operand_count::one, " .NOT. " , ""        , ""  },  // 15 0x0A
    {" .AND. " , operand_count::two, ""        , " .AND. " , ""  },  // 16 0x09
    {" .OR. "  , operand_count::two, ""        , " .OR. "  , ""  },  // 17 0x0B
}};

// The two texts the expression rebuilder puts between a call's arguments
// and behind a called name.
inline constexpr std::string_view ARGUMENT_COMMA = ",";
inline constexpr std::string_view LEFT_PARENTHESIS = "(";

// For every code byte, the row that code_search finds for it over a whole
// table, or -1: one load instead of a scan for every code decoded. Built
// from the rows at compile time, the lowest row of a repeated code winning
// (code_search.cpp checks the indexes against the search).
using code_index = std::array<std::int16_t, 256>;

template <std::size_t N>
constexpr code_index index_codes(const std::array<keyword, N>& table) {
    code_index index{};
    index.fill(-1);
    for (std::size_t i = N; i-- > 0;) index[table[i].code] = static_cast<std::int16_t>(i);
    return index;
}

inline constexpr code_index command_index = index_codes(command);
inline constexpr code_index clause_table_index = index_codes(clause_table);
inline constexpr code_index function_index = index_codes(function);
inline constexpr code_index operator_index = index_codes(operator_table);

// ---- What the forms of the rows decide ----

// Whether the first row of each code byte in `table` has `form`, by code
// byte: one load per lookup while decoding.
template <std::size_t N>
constexpr std::array<bool, 256> codes_of_form(const std::array<keyword, N>& table, const code_index& index,
                                              word_form form) {
    std::array<bool, 256> marked{};
    for (std::size_t code = 0; code < marked.size(); ++code) {
        const auto k = index[code];
        marked[code] = k >= 0 && table[static_cast<std::size_t>(k)].form == form;
    }
    return marked;
}

inline constexpr std::array<bool, 256> PACKED_OPERAND_COMMANDS =
    codes_of_form(command, command_index, word_form::packed_operands);
inline constexpr std::array<bool, 256> OPTIONAL_ARGUMENT_FUNCTIONS =
    codes_of_form(function, function_index, word_form::optional_arguments);

// Whether the operands of a line with this opcode are separated by blanks:
// in every line but a declaration's. An opcode without a command row keeps
// its blanks.
constexpr bool blanks_between_operands(std::uint8_t opcode) { return !PACKED_OPERAND_COMMANDS[opcode]; }

// Whether `code` is a built-in whose arguments may be left out.
constexpr bool is_variable_argument_function(std::uint8_t code) { return OPTIONAL_ARGUMENT_FUNCTIONS[code]; }

// Whether every row of `table` is plain or has the one form that the
// table's rows may carry, and each row that has it is the row the index
// finds for its code (a lookup never reaches any other).
template <std::size_t N>
constexpr bool forms_fit(const std::array<keyword, N>& table, const code_index& index, word_form allowed) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].form == word_form::plain) continue;
        if (table[i].form != allowed || index[table[i].code] != static_cast<std::int16_t>(i)) return false;
    }
    return true;
}

static_assert(forms_fit(command, command_index, word_form::packed_operands));
static_assert(forms_fit(function, function_index, word_form::optional_arguments));
static_assert(forms_fit(clause_table, clause_table_index, word_form::plain) &&
              forms_fit(operator_table, operator_index, word_form::plain));
// A built-in with optional arguments takes at least one: one of no
// arguments is written as a plain value and its form would go unused.
static_assert([] {
    for (const keyword& row : function) {
        if (row.form == word_form::optional_arguments && row.data < 1) return false;
    }
    return true;
}());

}  // namespace keldrave
