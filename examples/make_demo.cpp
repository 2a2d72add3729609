// Writes examples/demo.fox: a small customer program of a main part and
// three procedures, assembled item by item. Run: make_demo examples/demo.fox
#include <cstdio>

#include "support/fox_builder.h"
#include "vocabulary/codes.h"

using namespace keldrave;
using namespace keldrave::test;

namespace {

// Loops over the customers, counting those with a balance above 1000 and adding the other balances
// to the total, then prints the total and calls the menu.
bytes main_program() {
    // The enumerators are positions in the name list that main passes with this block, so both
    // must keep the same order: balance is 2 and stands for the third name, BALANCE.
    enum : std::uint16_t { total, count, balance, showmenu };
    // Expressions are postfix: the loop condition reads .NOT. EOF(), and the last SAY prints
    // "Total: " + STR(TOTAL,10,2), where the mark opens the arguments of STR. The label numbers
    // are constants typed in by hand; nothing recomputes them when records are added or removed.
    return records({
        record(OPCODE_SET, {code_byte(CLAUSE_TALK), code_byte(CLAUSE_OFF)}),
        record(OPCODE_USE, {string_const("customers"), code_byte(CLAUSE_INDEX), string_const("custno")}),
        record(OPCODE_STORE, {expr({byte_const(1, 0)}), code_byte(CLAUSE_TO), name_item(total),
                              code_byte(CLAUSE_LIST_COMMA), name_item(count)}),
        record(OPCODE_DO, {code_byte(CLAUSE_WHILE), expr({mark(), code_byte(FUNCTION_EOF), code_byte(OPERATOR_NOT)}),
                           label(0x0120)}),
        record(OPCODE_IF,
               {expr({name_item(balance), word_const(4, 1000), code_byte(OPERATOR_GREATER)}), label(0x00E0)}),
        record(OPCODE_BARE, {name_item(count), code_byte(OPERATOR_EQUALS),
                             expr({name_item(count), byte_const(1, 1), code_byte(OPERATOR_PLUS)})}),
        record(OPCODE_ELSE, {label(0x0100)}),
        record(OPCODE_BARE, {name_item(total), code_byte(OPERATOR_EQUALS),
                             expr({name_item(total), name_item(balance), code_byte(OPERATOR_PLUS)})}),
        record(OPCODE_ENDIF),
        record(OPCODE_SKIP),
        record(OPCODE_ENDDO),
        record(OPCODE_AT, {expr({byte_const(2, 10)}), code_byte(CLAUSE_LIST_COMMA), expr({byte_const(1, 5)}),
                           code_byte(CLAUSE_SAY),
                           expr({string_const("Total: "), mark(), name_item(total), byte_const(2, 10), byte_const(1, 2),
                                 code_byte(FUNCTION_STR), code_byte(OPERATOR_PLUS)})}),
        record(OPCODE_DO, {name_item(showmenu)}),
        record(OPCODE_RETURN),
    });
}

// Shows a menu and acts on the digit typed. READ has to follow the GET, since it is what takes the
// input into CHOICE before the CASE lines compare it. 1 calls LISTCUST, 2 prints the report form
// custrep, and any other choice returns from inside OTHERWISE.
bytes showmenu() {
    enum : std::uint16_t { choice, listcust };
    return records({
        record(OPCODE_CLEAR),
        record(OPCODE_TEXT),
        literal_line("      Customer accounts"),
        record(OPCODE_ENDTEXT),
        record(OPCODE_AT, {expr({byte_const(1, 5)}), code_byte(CLAUSE_LIST_COMMA), expr({byte_const(2, 10)}),
                           code_byte(CLAUSE_SAY), expr({string_const("1. List customers")})}),
        record(OPCODE_AT, {expr({byte_const(1, 6)}), code_byte(CLAUSE_LIST_COMMA), expr({byte_const(2, 10)}),
                           code_byte(CLAUSE_SAY), expr({string_const("2. Print the report")})}),
        record(OPCODE_AT, {expr({byte_const(1, 8)}), code_byte(CLAUSE_LIST_COMMA), expr({byte_const(2, 10)}),
                           code_byte(CLAUSE_SAY), expr({string_const("Choice:")}), code_byte(CLAUSE_GET),
                           name_item(choice), code_byte(CLAUSE_PICTURE), expr({string_const("9")})}),
        record(OPCODE_READ),
        record(OPCODE_DO, {code_byte(CLAUSE_CASE), label(0x0200)}),
        record(OPCODE_CASE, {expr({name_item(choice), byte_const(1, 1), code_byte(OPERATOR_EQUALS)}), label(0x0210)}),
        record(OPCODE_DO, {name_item(listcust)}),
        record(OPCODE_CASE, {expr({name_item(choice), byte_const(1, 2), code_byte(OPERATOR_EQUALS)}), label(0x0220)}),
        record(OPCODE_REPORT,
               {code_byte(CLAUSE_FORM), string_const("custrep"), code_byte(CLAUSE_TO), code_byte(CLAUSE_PRINT)}),
        record(OPCODE_OTHERWISE, {label(0x0230)}),
        record(OPCODE_RETURN),
        record(OPCODE_ENDCASE),
    });
}

// Prints one line per customer and stops at the end of the file or after 19 lines: LINE starts at
// 1, grows by one on each pass, and the loop needs it below 20. The two marks in a row open nested
// calls, so that item reads UPPER(TRIM(NAME)).
bytes listcust() {
    enum : std::uint16_t { line, custno, name, balance };
    return records({
        record(OPCODE_PRIVATE, {name_item(line)}),
        macro_line("SET FILTER TO &cond"),
        record(OPCODE_GOTO, {code_byte(CLAUSE_TOP)}),
        record(OPCODE_BARE, {name_item(line), code_byte(OPERATOR_EQUALS), expr({byte_const(1, 1)})}),
        record(OPCODE_DO, {code_byte(CLAUSE_WHILE),
                           expr({mark(), code_byte(FUNCTION_EOF), code_byte(OPERATOR_NOT), name_item(line),
                                 byte_const(2, 20), code_byte(OPERATOR_LESS), code_byte(OPERATOR_AND)}),
                           label(0x0300)}),
        record(OPCODE_PRINT,
               {expr({name_item(custno)}), code_byte(CLAUSE_LIST_COMMA),
                expr({mark(), mark(), name_item(name), code_byte(FUNCTION_TRIM), code_byte(FUNCTION_UPPER)}),
                code_byte(CLAUSE_LIST_COMMA), expr({name_item(balance)})}),
        record(OPCODE_BARE, {name_item(line), code_byte(OPERATOR_EQUALS),
                             expr({name_item(line), byte_const(1, 1), code_byte(OPERATOR_PLUS)})}),
        record(OPCODE_SKIP),
        record(OPCODE_ENDDO),
        record(OPCODE_WAIT),
        record(OPCODE_RETURN),
    });
}

// Refers to no names, which is why main gives this block an empty list.
bytes report() {
    return records({
        record(OPCODE_CLOSE, {code_byte(CLAUSE_DATABASES)}),
        record(OPCODE_RETURN),
    });
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when the file can not be written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <output.fox>\n");
        return 2;
    }
    fox_builder fox;
    // The header counts the procedures without the main part, so four blocks give 3. The main
    // block comes first, and the directory lists the others in the order of their blocks. A new
    // procedure needs a block, a directory name at the same place and a higher count.
    fox.header(3)
        .block(main_program(), {"TOTAL", "COUNT", "BALANCE", "SHOWMENU"})
        .block(showmenu(), {"CHOICE", "LISTCUST"})
        .block(listcust(), {"LINE", "CUSTNO", "NAME", "BALANCE"})
        .block(report(), {})
        .directory({"SHOWMENU", "LISTCUST", "REPORT"});
    return fox.write(argv[1]) ? 0 : 1;
}
