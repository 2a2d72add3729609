// Writes the fuzzer's seed corpus: small compiled programs that between them
// reach every reader, every kind of line record and every kind of code item,
// plus a few damaged files. Run: make_seeds <folder>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reconstruct/code_stream.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

using namespace keldrave;
using namespace keldrave::test;
using namespace std::literals;

namespace {

// An opcode that no command has.
constexpr std::uint8_t UNKNOWN = 0x99;
// Stops the build if a command is ever given this opcode, since the record that statements() makes
// with it would then no longer be one of an unknown command.
static_assert(command_index[UNKNOWN] < 0);

// One program of a main block and one procedure.
bytes two_blocks(const bytes& main_code, const bytes& procedure_code) {
    fox_builder fox;
    // The number given to header() counts the procedures and leaves out the main program: 1 here
    // goes with two blocks, 0 in one_block() with one. The main block comes first and the
    // directory last, with one name for each procedure, so a further block needs a higher count
    // and another directory name.
    fox.header(1)
        .block(main_code, {"SCR", "N", "NAME", "ARR"})
        .block(procedure_code, {"TOTAL"})
        .directory({"SHOWTOTAL"});
    return fox.data();
}

// The default list gives expressions(), items() and long_lines() their names by position: 0 is A,
// 1 is B, 2 is C and 3 is X. Those functions use numbers up to 3, so a shorter list would leave
// some references without a name.
bytes one_block(const bytes& code_bytes, std::initializer_list<std::string_view> list = {"A", "B", "C", "X"}) {
    fox_builder fox;
    fox.header(0).block(code_bytes, list);
    return fox.data();
}

// Lines of control structures, clauses and statements.
bytes statements() {
    // The order of the records matters, as the structures nest by it: the IF, the DO WHILE loop
    // around a macro line and the DO CASE are each closed before the next opens. In an expression
    // the operands come before their operator, so name 1, the constant 5 and the greater-than code
    // stand for N > 5 under the main block's names in two_blocks().
    return records({
        record(OPCODE_SET, {code_byte(CLAUSE_FORM), code_byte(CLAUSE_TO), name_item(0)}),
        record(OPCODE_IF, {expr({name_item(1), byte_const(1, 5), code_byte(OPERATOR_GREATER)}), label(0x1234)}),
        record(OPCODE_STORE, {expr({byte_const(1, 0)}), code_byte(CLAUSE_TO), name_item(1),
                              code_byte(CLAUSE_LIST_COMMA), name_item(2)}),
        record(OPCODE_ELSE, {label(0x1240)}),
        record(OPCODE_ENDIF),
        record(OPCODE_DO, {code_byte(CLAUSE_WHILE), expr({code_byte(CONSTANT_TRUE)}), label(0x0010)}),
        macro_line("USE  &dbf"),
        record(OPCODE_ENDDO),
        record(OPCODE_DO, {code_byte(CLAUSE_CASE), label(0x0200)}),
        record(OPCODE_CASE, {expr({name_item(1), byte_const(1, 1), code_byte(OPERATOR_EQUALS)}), label(0x0210)}),
        record(OPCODE_OTHERWISE, {label(0x0230)}),
        record(OPCODE_ENDCASE),
        record(OPCODE_CLEAR, {code_byte(CLAUSE_TYPE)}),
        record(OPCODE_CLOSE, {code_byte(CLAUSE_FORM)}),
        record(OPCODE_SET, {code_byte(CLAUSE_DELIMITED), code_byte(CLAUSE_TO), code_byte(CLAUSE_MEMORY),
                            code_byte(CLAUSE_TALK), code_byte(CLAUSE_OFF), code_byte(CLAUSE_INDEX)}),
        record(UNKNOWN, {name_item(0)}),
        record(OPCODE_RETURN),
    });
}

// Expressions of every shape the rebuilder pairs and places.
bytes expressions() {
    // Codes are in postfix order, and mark() stands where a function's arguments begin. Names 0
    // and 1, plus, the parenthesis code, name 2 and times make (A + B) * C; a mark, name 2, the
    // constant 3 and the LEFT code make LEFT(C,3). A nested call has its mark behind the outer
    // one, as in STR(LEN(X),5). No IF here has an ENDIF, so the block ends with thirteen of them
    // open.
    return records({
        record(OPCODE_IF, {expr({name_item(0), name_item(1), code_byte(OPERATOR_PLUS), code_byte(OPERATOR_PARENTHESIS),
                                 name_item(2), code_byte(OPERATOR_TIMES)})}),
        record(OPCODE_IF, {expr({mark(), name_item(2), byte_const(1, 3), code_byte(FUNCTION_LEFT)})}),
        record(OPCODE_IF, {expr({mark(), name_item(1), byte_const(1, 2), call_name(3)})}),
        record(OPCODE_IF, {expr({name_item(0), name_item(1), code_byte(OPERATOR_EQUALS), code_byte(OPERATOR_NOT)})}),
        record(OPCODE_IF, {expr({name_item(0), code_byte(OPERATOR_NEGATE), name_item(1), code_byte(OPERATOR_MINUS)})}),
        record(OPCODE_IF, {expr({mark(), name_item(2), byte_const(1, 2), code_byte(FUNCTION_SUBSTR)})}),
        record(OPCODE_IF, {expr({mark(), code_byte(FUNCTION_EOF), code_byte(OPERATOR_NOT)})}),
        record(OPCODE_IF, {expr({mark(), mark(), name_item(3), code_byte(FUNCTION_LEN), byte_const(1, 5),
                                 code_byte(FUNCTION_STR)})}),
        record(OPCODE_IF, {expr({mark(), call_name(0), byte_const(1, 1), code_byte(OPERATOR_PLUS)})}),
        record(OPCODE_IF, {expr({mark(), name_item(0), byte_const(1, 1), code_byte(OPERATOR_GREATER), mark(),
                                 name_item(1), code_byte(FUNCTION_UPPER), mark(), name_item(2),
                                 code_byte(FUNCTION_TRIM), code_byte(FUNCTION_IIF)})}),
        record(OPCODE_IF, {expr({name_item(0), name_item(1), name_item(2), code_byte(OPERATOR_OR),
                                 code_byte(OPERATOR_PARENTHESIS), code_byte(OPERATOR_AND)})}),
        record(OPCODE_IF, {expr({mark(), mark(), code_byte(FUNCTION_DATE), code_byte(FUNCTION_DTOC)})}),
        record(OPCODE_IF, {expr({mark(), mark(), code_byte(FUNCTION_RECNO), code_byte(FUNCTION_STR)})}),
        record(OPCODE_PRINT, {expr({code_byte(FUNCTION_RECCOUNT)}), expr({string_const("it's \"here\"")})}),
        record(OPCODE_AT, {expr({byte_const(2, 10)}), code_byte(CLAUSE_LIST_COMMA), expr({byte_const(1, 5)}),
                           code_byte(CLAUSE_SAY),
                           expr({string_const("Total: "), mark(), name_item(0), byte_const(2, 10), byte_const(1, 2),
                                 code_byte(FUNCTION_STR), code_byte(OPERATOR_PLUS)})}),
    });
}

// Items written outside expressions: constants of every width, names,
// operator and function codes, and the lines with their own spacing.
bytes items() {
    // The last macro line is a string_view literal because its text holds a zero byte: taken as a
    // plain C string it would end there, and the rest of the line would be lost. The IF puts the
    // second literal line one level deep, while the first stands outside any structure.
    return records({
        record(OPCODE_PRINT, {byte_const(3, 7), word_const(5, 1234), double_const(6, 2, 3.14159),
                              double_const(255, 255, -1.5), string_const(""), string_const(" x")}),
        record(OPCODE_FIND, {string_const(" lead")}),
        record(OPCODE_BARE, {name_item(0), code_byte(OPERATOR_EQUALS), expr({byte_const(1, 5)})}),
        record(OPCODE_DIMENSION, {call_name(3), expr({byte_const(2, 10)}), code_byte(OPERATOR_PARENTHESIS)}),
        record(OPCODE_PUBLIC, {name_item(0), code_byte(CLAUSE_LIST_COMMA), name_item(1)}),
        record(OPCODE_PRINT,
               {code_byte(FUNCTION_EOF), code_byte(FUNCTION_DATE), code_byte(FUNCTION_ABS), code_byte(CONSTANT_TRUE),
                code_byte(FUNCTION_RECCOUNT), code_byte(OPERATOR_NOT), code_byte(CODE_SKIP_PAIR_FIRST), code_byte(0x00),
                code_byte(CODE_SKIP_ONE), code_byte(0x00)}),
        literal_line("  Customer accounts"),
        record(OPCODE_IF, {expr({name_item(0)})}),
        literal_line("deep"),
        record(OPCODE_ENDIF),
        macro_line("if x > 1"),
        macro_line("CASE y"),
        macro_line("  "),
        macro_line("STORE \xF9\x00\x01\x02 1 TO n"sv),
    });
}

// A line longer than the room before column 72, at some depth.
bytes long_lines() {
    bytes sum;
    // Thirty rounds behind the leading name 0 of the STORE line chain 31 operands, A + A + B + C +
    // X + A and so on. The remainder by 4 keeps the numbers inside the four names of one_block().
    for (int i = 0; i < 30; ++i) {
        sum = join({sum, name_item(static_cast<std::uint16_t>(i % 4)), code_byte(OPERATOR_PLUS)});
    }
    // Two IFs put the long line at depth two. Three ENDIFs follow, so the last one comes when no
    // structure is open.
    return records({
        record(OPCODE_IF, {expr({name_item(0)})}),
        record(OPCODE_IF, {expr({name_item(0)})}),
        record(OPCODE_STORE, {expr({name_item(0), sum, name_item(1)}), code_byte(CLAUSE_TO), name_item(2)}),
        record(OPCODE_ENDIF),
        record(OPCODE_ENDIF),
        record(OPCODE_ENDIF),
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::pair<std::string, bytes>> seeds;

    {
        fox_builder fox;
        fox.header(1)
            .block(records({record(OPCODE_USE, {name_item(0)}), record(OPCODE_RETURN)}), {"TOTAL"})
            .block(records({record(OPCODE_RETURN)}), {})
            .directory({"SHOWTOTAL"});
        seeds.emplace_back("two-blocks", fox.data());
    }
    seeds.emplace_back("statements", two_blocks(statements(), records({record(OPCODE_RETURN)})));
    seeds.emplace_back("expressions", one_block(expressions()));
    seeds.emplace_back("items", one_block(items()));
    seeds.emplace_back("long-lines", one_block(long_lines()));
    {
        // The main program has neither code nor names here, and two filled blocks follow it, so a
        // reader has to get past an empty block to find them. FIRST names the block behind the
        // main one and SECOND the last.
        fox_builder fox;
        fox.header(2)
            .block({}, {})
            .block(records({record(OPCODE_RETURN)}), {"A"})
            .block(statements(), {"N"})
            .directory({"FIRST", "SECOND"});
        seeds.emplace_back("empty-block", fox.data());
    }
    {
        // Damaged files: each ends a run in a different reader.
        fox_builder bad_trailer;
        // The block is put together by hand, length, code and trailer, because block() takes only
        // the code and the names.
        bad_trailer.header(0).length(3).code({0x01}).trailer(0, 0x02, 0x55);
        seeds.emplace_back("bad-first-trailer", bad_trailer.data());
        fox_builder cut;
        // The header announces a procedure and the length 40 bytes, but the file stops behind a
        // single RETURN record, so the input ends inside the first block's code.
        cut.header(1).length(40).code(records({record(OPCODE_RETURN)}));
        seeds.emplace_back("cut-code", cut.data());
        fox_builder past;
        // The record opens with 0x09 while the block's code is five bytes in all; read as a
        // length, it reaches past the end of the block.
        past.header(0).block({0x09, OPCODE_IF, CODE_EXPR_BEGIN, CODE_NAME, 0x00});
        seeds.emplace_back("record-past-block", past.data());
    }

    for (const auto& [stem, data] : seeds) {
        // A fresh builder takes the finished bytes only for its write(), so sound and damaged
        // seeds go out the same way. The stem becomes the file name, so two seeds must not share
        // one. The first failure ends the run, and files written before it stay.
        if (!fox_builder().raw(data).write(folder + "/" + stem + ".fox")) {
            std::fprintf(stderr, "make_seeds: can not write %s/%s.fox\n", folder.c_str(), stem.c_str());
            return 1;
        }
    }
    return 0;
}
