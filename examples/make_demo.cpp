// Writes examples/demo.fox: a small customer program of a main part and
// three procedures, assembled item by item. Run: make_demo examples/demo.fox
#include <cstdio>

#include "support/fox_builder.h"

using namespace keldrave::test;

namespace {

// Codes used below, by what they stand for.
constexpr std::uint8_t SET = 0x47, USE = 0x51, STORE = 0x4A, DO = 0x18, IF = 0x25, ELSE = 0x1B, ENDIF = 0x1E,
                       ENDDO = 0x1D, SKIP = 0x48, AT = 0x04, RETURN = 0x42, BARE = 0x54, CLEAR = 0x0E, READ = 0x39,
                       CASE = 0x0C, OTHERWISE = 0x32, ENDCASE = 0x1C, REPORT = 0x3F, PRIVATE = 0x35, GOTO = 0x23,
                       PRINT_LINE = 0x02, WAIT = 0x52, TEXT = 0x4D, ENDTEXT = 0x1F, CLOSE_FILES = 0x0F;
constexpr std::uint8_t TALK = 0x6A, OFF = 0x51, INDEX = 0x44, TO = 0x6C, COMMA = 0x07, WHILE = 0x73, SAY = 0x5F,
                       GET = 0x41, PICTURE = 0x54, CLAUSE_CASE = 0x20, FORM = 0x3E, PRINTER = 0x57, TOP = 0x6D,
                       DATABASES = 0x7F;
constexpr std::uint8_t PLUS = 0x06, GREATER = 0x11, EQUALS = 0x10, LESS = 0x0D, NOT = 0x0A, AND = 0x09;
constexpr std::uint8_t EOF_FN = 0x35, STR_FN = 0x67, UPPER_FN = 0x70, TRIM_FN = 0x6E;

bytes main_program() {
    enum : std::uint16_t { total, count, balance, showmenu };
    return records({
        record(SET, {code_byte(TALK), code_byte(OFF)}),
        record(USE, {string_const("customers"), code_byte(INDEX), string_const("custno")}),
        record(STORE, {expr({byte_const(1, 0)}), code_byte(TO), name_item(total), code_byte(COMMA), name_item(count)}),
        record(DO, {code_byte(WHILE), expr({mark(), code_byte(EOF_FN), code_byte(NOT)}), label(0x0120)}),
        record(IF, {expr({name_item(balance), word_const(4, 1000), code_byte(GREATER)}), label(0x00E0)}),
        record(BARE, {name_item(count), code_byte(EQUALS), expr({name_item(count), byte_const(1, 1), code_byte(PLUS)})}),
        record(ELSE, {label(0x0100)}),
        record(BARE, {name_item(total), code_byte(EQUALS),
                      expr({name_item(total), name_item(balance), code_byte(PLUS)})}),
        record(ENDIF),
        record(SKIP),
        record(ENDDO),
        record(AT, {expr({byte_const(2, 10)}), code_byte(COMMA), expr({byte_const(1, 5)}), code_byte(SAY),
                    expr({string_const("Total: "), mark(), name_item(total), byte_const(2, 10), byte_const(1, 2),
                          code_byte(STR_FN), code_byte(PLUS)})}),
        record(DO, {name_item(showmenu)}),
        record(RETURN),
    });
}

bytes showmenu() {
    enum : std::uint16_t { choice, listcust };
    return records({
        record(CLEAR),
        record(TEXT),
        literal_line("      Customer accounts"),
        record(ENDTEXT),
        record(AT, {expr({byte_const(1, 5)}), code_byte(COMMA), expr({byte_const(2, 10)}), code_byte(SAY),
                    expr({string_const("1. List customers")})}),
        record(AT, {expr({byte_const(1, 6)}), code_byte(COMMA), expr({byte_const(2, 10)}), code_byte(SAY),
                    expr({string_const("2. Print the report")})}),
        record(AT, {expr({byte_const(1, 8)}), code_byte(COMMA), expr({byte_const(2, 10)}), code_byte(SAY),
                    expr({string_const("Choice:")}), code_byte(GET), name_item(choice), code_byte(PICTURE),
                    expr({string_const("9")})}),
        record(READ),
        record(DO, {code_byte(CLAUSE_CASE), label(0x0200)}),
        record(CASE, {expr({name_item(choice), byte_const(1, 1), code_byte(EQUALS)}), label(0x0210)}),
        record(DO, {name_item(listcust)}),
        record(CASE, {expr({name_item(choice), byte_const(1, 2), code_byte(EQUALS)}), label(0x0220)}),
        record(REPORT, {code_byte(FORM), string_const("custrep"), code_byte(TO), code_byte(PRINTER)}),
        record(OTHERWISE, {label(0x0230)}),
        record(RETURN),
        record(ENDCASE),
    });
}

bytes listcust() {
    enum : std::uint16_t { line, custno, name, balance };
    return records({
        record(PRIVATE, {name_item(line)}),
        macro_line("SET FILTER TO &cond"),
        record(GOTO, {code_byte(TOP)}),
        record(BARE, {name_item(line), code_byte(EQUALS), expr({byte_const(1, 1)})}),
        record(DO, {code_byte(WHILE),
                    expr({mark(), code_byte(EOF_FN), code_byte(NOT), name_item(line), byte_const(2, 20), code_byte(LESS),
                          code_byte(AND)}),
                    label(0x0300)}),
        record(PRINT_LINE, {expr({name_item(custno)}), code_byte(COMMA),
                            expr({mark(), mark(), name_item(name), code_byte(TRIM_FN), code_byte(UPPER_FN)}), code_byte(COMMA),
                            expr({name_item(balance)})}),
        record(BARE, {name_item(line), code_byte(EQUALS), expr({name_item(line), byte_const(1, 1), code_byte(PLUS)})}),
        record(SKIP),
        record(ENDDO),
        record(WAIT),
        record(RETURN),
    });
}

bytes report() {
    return records({
        record(CLOSE_FILES, {code_byte(DATABASES)}),
        record(RETURN),
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <output.fox>\n");
        return 2;
    }
    fox_builder fox;
    fox.header(3)
        .block(main_program(), {"TOTAL", "COUNT", "BALANCE", "SHOWMENU"})
        .block(showmenu(), {"CHOICE", "LISTCUST"})
        .block(listcust(), {"LINE", "CUSTNO", "NAME", "BALANCE"})
        .block(report(), {})
        .directory({"SHOWMENU", "LISTCUST", "REPORT"});
    return fox.write(argv[1]) ? 0 : 1;
}
