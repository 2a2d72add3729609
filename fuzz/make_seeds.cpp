// Writes the fuzzer's seed corpus: small compiled programs that between them
// reach every reader, every kind of line record and every kind of code item,
// plus a few damaged files. Run: make_seeds <folder>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fox_builder.h"

using namespace keldrave::test;
using namespace std::literals;

namespace {

// Opcodes and codes used below, by what they stand for.
constexpr std::uint8_t SET = 0x47, USE = 0x51, STORE = 0x4A, DO = 0x18, IF = 0x25, ELSE = 0x1B, ENDIF = 0x1E,
                       ENDDO = 0x1D, CASE = 0x0C, OTHERWISE = 0x32, ENDCASE = 0x1C, AT = 0x04, PRINT_LINE = 0x02,
                       BARE = 0x54, FIND = 0x22, DIMENSION = 0x15, PUBLIC = 0x37, CLEAR = 0x0E, CLOSE = 0x0F,
                       RETURN = 0x42, UNKNOWN = 0x99;
constexpr std::uint8_t TALK = 0x6A, OFF = 0x51, TO = 0x6C, COMMA = 0x07, WHILE = 0x73, SAY = 0x5F, CLAUSE_CASE = 0x20,
                       TYPE = 0x6F, FORM = 0x3E, DELIMITED = 0x2F, MEMORY = 0x4D, INDEX = 0x44;
constexpr std::uint8_t PLUS = 0x06, MINUS = 0x08, NEGATE = 0x77, TIMES = 0x04, PAREN = 0x03, GREATER = 0x11,
                       EQUALS = 0x10, NOT = 0x0A, AND = 0x09, OR = 0x0B;
constexpr std::uint8_t EOF_FN = 0x35, STR_FN = 0x67, LEN_FN = 0x47, LEFT_FN = 0x9F, SUBSTR_FN = 0x69, IIF_FN = 0x99,
                       UPPER_FN = 0x70, TRIM_FN = 0x6E, DATE_FN = 0x2A, DTOC_FN = 0x32, RECNO_FN = 0x5A,
                       RECCOUNT_FN = 0xA9, TRUE_CONST = 0xC7;

// One program of a main block and one procedure.
bytes two_blocks(const bytes& main_code, const bytes& procedure_code) {
    fox_builder fox;
    fox.header(1).block(main_code, {"SCR", "N", "NAME", "ARR"}).block(procedure_code, {"TOTAL"}).directory({"SHOWTOTAL"});
    return fox.data();
}

bytes one_block(const bytes& code_bytes, std::initializer_list<std::string_view> list = {"A", "B", "C", "X"}) {
    fox_builder fox;
    fox.header(0).block(code_bytes, list);
    return fox.data();
}

// Lines of control structures, clauses and statements.
bytes statements() {
    return records({
        record(SET, {code_byte(FORM), code_byte(TO), name_item(0)}),
        record(IF, {expr({name_item(1), byte_const(1, 5), code_byte(GREATER)}), label(0x1234)}),
        record(STORE, {expr({byte_const(1, 0)}), code_byte(TO), name_item(1), code_byte(COMMA), name_item(2)}),
        record(ELSE, {label(0x1240)}),
        record(ENDIF),
        record(DO, {code_byte(WHILE), expr({code_byte(TRUE_CONST)}), label(0x0010)}),
        macro_line("USE  &dbf"),
        record(ENDDO),
        record(DO, {code_byte(CLAUSE_CASE), label(0x0200)}),
        record(CASE, {expr({name_item(1), byte_const(1, 1), code_byte(EQUALS)}), label(0x0210)}),
        record(OTHERWISE, {label(0x0230)}),
        record(ENDCASE),
        record(CLEAR, {code_byte(TYPE)}),
        record(CLOSE, {code_byte(FORM)}),
        record(SET, {code_byte(DELIMITED), code_byte(TO), code_byte(MEMORY), code_byte(TALK), code_byte(OFF), code_byte(INDEX)}),
        record(UNKNOWN, {name_item(0)}),
        record(RETURN),
    });
}

// Expressions of every shape the rebuilder pairs and places.
bytes expressions() {
    return records({
        record(IF, {expr({name_item(0), name_item(1), code_byte(PLUS), code_byte(PAREN), name_item(2), code_byte(TIMES)})}),
        record(IF, {expr({mark(), name_item(2), byte_const(1, 3), code_byte(LEFT_FN)})}),
        record(IF, {expr({mark(), name_item(1), byte_const(1, 2), call_name(3)})}),
        record(IF, {expr({name_item(0), name_item(1), code_byte(EQUALS), code_byte(NOT)})}),
        record(IF, {expr({name_item(0), code_byte(NEGATE), name_item(1), code_byte(MINUS)})}),
        record(IF, {expr({mark(), name_item(2), byte_const(1, 2), code_byte(SUBSTR_FN)})}),
        record(IF, {expr({mark(), code_byte(EOF_FN), code_byte(NOT)})}),
        record(IF, {expr({mark(), mark(), name_item(3), code_byte(LEN_FN), byte_const(1, 5), code_byte(STR_FN)})}),
        record(IF, {expr({mark(), call_name(0), byte_const(1, 1), code_byte(PLUS)})}),
        record(IF, {expr({mark(), name_item(0), byte_const(1, 1), code_byte(GREATER), mark(), name_item(1), code_byte(UPPER_FN),
                          mark(), name_item(2), code_byte(TRIM_FN), code_byte(IIF_FN)})}),
        record(IF, {expr({name_item(0), name_item(1), name_item(2), code_byte(OR), code_byte(PAREN), code_byte(AND)})}),
        record(IF, {expr({mark(), mark(), code_byte(DATE_FN), code_byte(DTOC_FN)})}),
        record(IF, {expr({mark(), mark(), code_byte(RECNO_FN), code_byte(STR_FN)})}),
        record(PRINT_LINE, {expr({code_byte(RECCOUNT_FN)}), expr({string_const("it's \"here\"")})}),
        record(AT, {expr({byte_const(2, 10)}), code_byte(COMMA), expr({byte_const(1, 5)}), code_byte(SAY),
                    expr({string_const("Total: "), mark(), name_item(0), byte_const(2, 10), byte_const(1, 2),
                          code_byte(STR_FN), code_byte(PLUS)})}),
    });
}

// Items written outside expressions: constants of every width, names,
// operator and function codes, and the lines with their own spacing.
bytes items() {
    return records({
        record(PRINT_LINE, {byte_const(3, 7), word_const(5, 1234), double_const(6, 2, 3.14159),
                            double_const(255, 255, -1.5), string_const(""), string_const(" x")}),
        record(FIND, {string_const(" lead")}),
        record(BARE, {name_item(0), code_byte(EQUALS), expr({byte_const(1, 5)})}),
        record(DIMENSION, {call_name(3), expr({byte_const(2, 10)}), code_byte(PAREN)}),
        record(PUBLIC, {name_item(0), code_byte(COMMA), name_item(1)}),
        record(PRINT_LINE, {code_byte(EOF_FN), code_byte(DATE_FN), code_byte(0x91), code_byte(TRUE_CONST), code_byte(RECCOUNT_FN), code_byte(NOT),
                            code_byte(0xF0), code_byte(0x00), code_byte(0xFE), code_byte(0x00)}),
        literal_line("  Customer accounts"),
        record(IF, {expr({name_item(0)})}),
        literal_line("deep"),
        record(ENDIF),
        macro_line("if x > 1"),
        macro_line("CASE y"),
        macro_line("  "),
        macro_line("STORE \xF9\x00\x01\x02 1 TO n"sv),
    });
}

// A line longer than the room before column 72, at some depth.
bytes long_lines() {
    bytes sum;
    for (int i = 0; i < 30; ++i) sum = join({sum, name_item(static_cast<std::uint16_t>(i % 4)), code_byte(PLUS)});
    return records({
        record(IF, {expr({name_item(0)})}),
        record(IF, {expr({name_item(0)})}),
        record(STORE, {expr({name_item(0), sum, name_item(1)}), code_byte(TO), name_item(2)}),
        record(ENDIF),
        record(ENDIF),
        record(ENDIF),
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
            .block(records({record(USE, {name_item(0)}), record(RETURN)}), {"TOTAL"})
            .block(records({record(RETURN)}), {})
            .directory({"SHOWTOTAL"});
        seeds.emplace_back("two-blocks", fox.data());
    }
    seeds.emplace_back("statements", two_blocks(statements(), records({record(RETURN)})));
    seeds.emplace_back("expressions", one_block(expressions()));
    seeds.emplace_back("items", one_block(items()));
    seeds.emplace_back("long-lines", one_block(long_lines()));
    {
        fox_builder fox;
        fox.header(2).block({}, {}).block(records({record(RETURN)}), {"A"}).block(statements(), {"N"}).directory(
            {"FIRST", "SECOND"});
        seeds.emplace_back("empty-block", fox.data());
    }
    {
        // Damaged files: each ends a run in a different reader.
        fox_builder bad_trailer;
        bad_trailer.header(0).length(3).code({0x01}).trailer(0, 0x02, 0x55);
        seeds.emplace_back("bad-first-trailer", bad_trailer.data());
        fox_builder cut;
        cut.header(1).length(40).code(records({record(RETURN)}));
        seeds.emplace_back("cut-code", cut.data());
        fox_builder past;
        past.header(0).block({0x09, IF, 0xFC, 0xF7, 0x00});
        seeds.emplace_back("record-past-block", past.data());
    }

    for (const auto& [stem, data] : seeds) {
        if (!fox_builder().raw(data).write(folder + "/" + stem + ".fox")) {
            std::fprintf(stderr, "make_seeds: can not write %s/%s.fox\n", folder.c_str(), stem.c_str());
            return 1;
        }
    }
    return 0;
}
