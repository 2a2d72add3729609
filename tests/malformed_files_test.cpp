// Damaged compiled files, one row per fault: what is broken, the exit status,
// how the console ends (the last message, or the module line it stopped in
// when the refusal prints none), and what the output holds after the header
// comment: nothing for a failure in block 0, everything up to the block's
// PROCEDURE line for a failure in a procedure, the decoded lines for a run
// that completes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "reconstruct/code_stream.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

constexpr std::string_view EMPTY_INPUT = "         ...Empty input file.\n\n\n";
constexpr std::string_view END_OF_INPUT = "         ...Unexpected end of input file.\n\n\n";
constexpr std::string_view END_OF_FILE = "         ...Unexpected end of file.\n\n\n";
constexpr std::string_view NOT_COMPILED = "         ...File is not a compiled Foxbase program.\n\n\n";
constexpr std::string_view TRAILER_WARNING = "         ...Warning - possible error in trailer.\n\n\n";
constexpr std::string_view SHORT_DIRECTORY = "         ...File is shorter than its procedure directory.\n\n\n";
constexpr std::string_view BAD_LENGTH = "         ...Malformed code block length.\n\n\n";

// What the output holds behind its header comment when the run completes.
constexpr std::string_view END = "\n*   EOF out.prg";
constexpr std::string_view HEADER_START = "*\n*   out.prg\n*   Formatted from in.fox by Keldrave - ";

std::string operator+(std::string_view a, std::string_view b) { return std::string(a).append(b); }

// The first n bytes of a file or record.
bytes first(const bytes& data, std::size_t n) { return bytes(data.begin(), data.begin() + static_cast<long>(n)); }

const bytes RETURN_LINE = record(OPCODE_RETURN);

// A main program of one RETURN line and one procedure, showtotal, whose
// block is made of the given bytes; the directory follows them.
bytes with_procedure(const fox_builder& procedure_block) {
    fox_builder fox;
    fox.header(1).block(RETURN_LINE).raw(procedure_block.data()).directory({"SHOWTOTAL"});
    return fox.data();
}

// One main block with these code bytes and two names.
bytes main_only(const bytes& code_bytes) {
    fox_builder fox;
    fox.header(0).block(code_bytes, {"A", "B"});
    return fox.data();
}

struct malformed_case {
    std::string fault;
    bytes input;
    int status;
    std::string console_end;  // the console's last characters
    std::string output;       // the output behind the header comment; empty: no output at all
};

std::ostream& operator<<(std::ostream& os, const malformed_case& c) { return os << c.fault; }

std::vector<malformed_case> cases() {
    const bytes header = fox_builder().header(0).data();
    const bytes bad_signature_header = fox_builder().header(0, 0x00).data();
    const std::string two_to_the_200 = "1606938044258990275541962092341162602522202993782792835301376";

    fox_builder cut_directory;
    cut_directory.header(1).block(RETURN_LINE).block(RETURN_LINE).directory({"SHOWTOTAL"});
    const bytes& whole = cut_directory.data();

    return {
        // The file header and the procedure count.
        {"empty file", {}, 12, std::string(EMPTY_INPUT), ""},
        {"file of 1 byte", first(header, 1), 12, std::string(END_OF_INPUT), ""},
        {"file of 3 bytes", first(header, 3), 12, std::string(END_OF_INPUT), ""},
        {"file of 4 bytes: count cut, then the header check fails", first(header, 4), 12, END_OF_FILE + END_OF_INPUT,
         ""},
        {"file of 5 bytes with a bad signature", first(bad_signature_header, 5), 12, END_OF_FILE + NOT_COMPILED, ""},
        {"file of 6 bytes", first(header, 6), 12, std::string(END_OF_INPUT), ""},
        {"file of 33 bytes", first(header, 33), 12, std::string(END_OF_INPUT), ""},
        {"bad signature", fox_builder().header(0, 0x00).block(RETURN_LINE).data(), 12, std::string(NOT_COMPILED), ""},

        // The procedure directory, found by its distance from the end.
        {"directory longer than the file, bad signature", fox_builder().header(5, 0x00).block(RETURN_LINE).data(), 12,
         std::string(NOT_COMPILED), ""},
        {"directory longer than the file", fox_builder().header(5).block(RETURN_LINE).data(), 12,
         std::string(SHORT_DIRECTORY), ""},
        {"file cut inside the directory: the name comes from the last 14 bytes (its control byte shown as ?), "
         "and a warning says so",
         first(whole, whole.size() - 5), 0,
         "         <Module b?u contains 2 bytes and 0 names.\n"
         "         ...Warning - procedure directory does not fit the file.\n\n\n",
         "RETURN\n\nPROCEDURE b?u\nRETURN" + END},

        // Block lengths.
        {"file ends before block 0's length", header, 12, "in.fox " + END_OF_FILE, ""},
        {"file ends inside block 0's length", fox_builder().header(0).raw({0x04}).data(), 12, "in.fox " + END_OF_FILE,
         ""},
        {"block length 0: refused without a message", fox_builder().header(0).length(0).code(RETURN_LINE).data(), 12,
         "\n         in.fox ", ""},
        {"block length 1", fox_builder().header(0).length(1).code(RETURN_LINE).data(), 12, "in.fox " + BAD_LENGTH, ""},
        {"block length 2: an empty block, the run goes on", with_procedure(fox_builder().length(2).trailer(0)), 0,
         "         <Module showtotal contains 0 bytes and 0 names.\n", "RETURN\n\nPROCEDURE showtotal\n" + END},
        {"block length 0 in a procedure", with_procedure(fox_builder().length(0)), 12, "         <Module showtotal ",
         "RETURN\n\nPROCEDURE showtotal\n"},

        // Code bytes.
        {"file ends inside block 0's code", fox_builder().header(0).length(10).code(RETURN_LINE).data(), 12,
         "contains 8 bytes " + END_OF_FILE, ""},
        {"procedure's code runs past the end of the file", with_procedure(fox_builder().length(100).code(RETURN_LINE)),
         12, "<Module showtotal contains 98 bytes " + END_OF_FILE, "RETURN\n\nPROCEDURE showtotal\n"},

        // The names block: trailer, names count and names.
        {"file ends at the first trailer byte", fox_builder().header(0).length(4).code(RETURN_LINE).data(), 12,
         "contains 2 bytes " + END_OF_FILE, ""},
        {"file ends at the second trailer byte", fox_builder().header(0).length(4).code(RETURN_LINE).raw({0x01}).data(),
         12, "contains 2 bytes " + END_OF_FILE, ""},
        {"file ends inside the names count",
         fox_builder().header(0).length(4).code(RETURN_LINE).raw({0x01, 0x55, 0x00}).data(), 12,
         "contains 2 bytes " + END_OF_FILE, ""},
        {"first trailer byte not 0x01: a warning, the run goes on",
         fox_builder().header(0).length(4).code(RETURN_LINE).trailer(0, 0x02).data(), 0,
         "contains 2 bytes " + TRAILER_WARNING + "and 0 names.\n", "RETURN" + END},
        // The warning belongs to the block whose trailer byte it is: a block
        // behind one with a warning that has no trailer at all gets none.
        // The file ends at the procedure's trailer, so its one directory
        // entry is read from the header's and block 0's bytes: an empty name.
        {"file ends at a procedure's trailer, behind a block with a trailer warning",
         fox_builder().header(1).length(4).code(RETURN_LINE).trailer(0, 0x02).length(4).code(RETURN_LINE).data(), 12,
         "and 0 names.\n         <Module  contains 2 bytes " + END_OF_FILE, "RETURN\n\nPROCEDURE \n"},
        {"second trailer byte not 0x55, in a procedure",
         with_procedure(fox_builder().length(4).code(RETURN_LINE).trailer(0, 0x01, 0x54)), 12,
         "<Module showtotal contains 2 bytes " + END_OF_FILE, "RETURN\n\nPROCEDURE showtotal\n"},
        {"names count 32768: refused without a message",
         fox_builder().header(0).length(4).code(RETURN_LINE).trailer(32768).data(), 12, "in.fox contains 2 bytes ", ""},
        {"names count 65535, the failure value -1: refused without a message",
         fox_builder().header(0).length(4).code(RETURN_LINE).trailer(65535).data(), 12, "in.fox contains 2 bytes ", ""},
        {"file ends inside block 0's names",
         fox_builder().header(0).length(4).code(RETURN_LINE).trailer(2).names({"A"}).data(), 12,
         "contains 2 bytes and 2 names.\n" + END_OF_FILE, ""},
        {"procedure's names run past the end of the file",
         with_procedure(fox_builder().length(4).code(RETURN_LINE).trailer(5).names({"A"})), 12,
         "<Module showtotal contains 2 bytes and 5 names.\n" + END_OF_FILE, "RETURN\n\nPROCEDURE showtotal\n"},

        // Line records that do not fit their block, and items that point
        // nowhere. The decoder reads nothing outside the block.
        {"record length reaches past the block",
         main_only(first(
             record(OPCODE_STORE, {byte_const(1, 7), code_byte(CLAUSE_TO), name_item(0), bytes(40, CLAUSE_LIST_COMMA)}),
             9)),
         0, "and 2 names.\n", "STORE 7 TO a" + END},
        {"string constant whose characters run past the block",
         main_only(first(record(OPCODE_PRINT, {byte_const(1, 5), string_const("abcdefghij")}), 8)), 0, "and 2 names.\n",
         "? 5" + END},
        {"string constant whose length byte lies past the block",
         main_only(first(record(OPCODE_PRINT, {byte_const(1, 5), string_const("abc")}), 6)), 0, "and 2 names.\n",
         "? 5" + END},
        {"record length byte is the block's last byte", main_only(join({RETURN_LINE, bytes{0x05}})), 0,
         "and 2 names.\n", "RETURN" + END},
        // With a length byte of 0 the opcode is also the next record's length byte.
        {"macro line with a length byte of 0 copies no text", main_only(join({bytes{0x00}, RETURN_LINE})), 0,
         "and 2 names.\n", "\nRETURN" + END},
        {"literal line with a length byte of 0 copies no text", main_only(bytes{0x00, OPCODE_LITERAL, OPCODE_RETURN}),
         0, "and 2 names.\n", "\nRETURN" + END},
        {"name index past the names count",
         main_only(
             record(OPCODE_STORE, {expr({mark(), name_item(7), call_name(9)}), code_byte(CLAUSE_TO), name_item(3)})),
         0, "and 2 names.\n", "STORE ?NAME?(?NAME?) TO ?NAME?" + END},
        {"expression end outside an expression, in the same block and at the next block's start",
         fox_builder()
             .header(1)
             .block(record(OPCODE_PRINT, {expr({name_item(0)}), code_byte(CODE_EXPR_END)}), {"A"})
             .block(record(OPCODE_PRINT, {code_byte(CODE_EXPR_END)}))
             .directory({"SHOWTOTAL"})
             .data(),
         0, "<Module showtotal contains 3 bytes and 0 names.\n", "? a\n\nPROCEDURE showtotal\n?" + END},
        {"name call without a mark", main_only(record(OPCODE_IF, {expr({name_item(0), call_name(1)})})), 0,
         "and 2 names.\n", "IF ab()" + END},
        {"double with display length and decimals of 255, written whole",
         main_only(record(OPCODE_PRINT, {double_const(255, 255, std::ldexp(1.0, 200))})), 0, "and 2 names.\n",
         "? ;\n   " + two_to_the_200 + "." + std::string(255, '0') + std::string(END)},
    };
}

class MalformedFile : public ::testing::TestWithParam<malformed_case> {};

TEST_P(MalformedFile, EndsAsExpected) {
    const malformed_case& c = GetParam();
    const run_result r = run_bytes(c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(before_banner(r.console).ends_with(c.console_end)) << "console:\n" << r.console;
    if (c.output.empty()) {
        EXPECT_EQ(r.output, "");
    } else {
        ASSERT_TRUE(r.output.starts_with(HEADER_START)) << r.output;
        // The header comment ends with its date line and a line of "*".
        const std::size_t body = r.output.find("\n*\n", HEADER_START.size());
        ASSERT_NE(body, std::string::npos) << r.output;
        EXPECT_EQ(r.output.substr(body + 3), c.output);
    }
}

std::string case_name(const ::testing::TestParamInfo<malformed_case>& info) { return test_name(info.param.fault); }

INSTANTIATE_TEST_SUITE_P(Rows, MalformedFile, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace keldrave::test
