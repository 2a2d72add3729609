// The facts of one program, read from its decoded lines: which records
// call, which name a file and of what kind, which name their target by a
// macro or an expression, on which source line each stands; and that a run
// gathering them writes exactly what a run without them writes.
#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "keldrave/keldrave.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "reconstruct/code_stream.h"
#include "vocabulary/codes.h"
#include "vocabulary/file_commands.h"

namespace keldrave::test {
namespace {

constexpr std::uint8_t CLAUSE_ADDITIVE = clause_code("ADDITIVE");
constexpr std::uint8_t CLAUSE_BLANK = clause_code("BLANK");
constexpr std::uint8_t CLAUSE_ON = clause_code("ON");
constexpr std::uint8_t CLAUSE_STRUCTURE = clause_code("STRUCTURE");
constexpr std::uint8_t CLAUSE_ERROR = clause_code("ERROR");
constexpr std::uint8_t CLAUSE_ESCAPE = clause_code("ESCAPE");
constexpr std::uint8_t CLAUSE_KEY = clause_code("KEY");

constexpr std::string_view KINDS[] = {"database", "index", "format", "report", "label", "memory", "alternate", "other"};
constexpr std::string_view CALLS[] = {"do", "function", "set_procedure", "on_error", "on_escape", "on_key"};

// Each fact as one short text: "do NAME [with] LINE", "file KIND NAME
// COMMAND LINE [key KEY]", "dynamic COMMAND TEXT LINE [key KEY]", "array
// NAME".
std::vector<std::string> fact_texts(const program_facts& facts) {
    std::vector<std::string> texts;
    for (const call_fact& c : facts.calls) {
        texts.push_back(std::string(CALLS[static_cast<std::size_t>(c.kind)]) + " " + c.name + (c.with ? " with" : "") +
                        " " + std::to_string(c.line));
    }
    for (const file_fact& f : facts.files) {
        texts.push_back("file " + std::string(KINDS[static_cast<std::size_t>(f.kind)]) + " " + f.name + " " + f.command +
                        " " + std::to_string(f.line) + (f.key.empty() ? "" : " key " + f.key));
    }
    for (const dynamic_fact& d : facts.dynamic) {
        texts.push_back("dynamic " + d.command + " " + d.text + " " + std::to_string(d.line) +
                        (d.key.empty() ? "" : " key " + d.key));
    }
    for (const std::string& a : facts.arrays) texts.push_back("array " + a);
    return texts;
}

// Everything one run produced. The facts stay empty when the run was not asked to gather them.
struct decoded {
    result outcome;
    std::string source;
    std::string console;
    program_facts facts;
};

decoded decode(const bytes& file, bool gather, unsigned jobs = 1) {
    decoded d;
    options how{.input_name = "in.fox", .output_name = "out.prg", .date = 634053909, .jobs = jobs};
    std::optional<fact_gatherer> gatherer;
    if (gather) how.observer = gatherer.emplace(d.facts).observer();
    d.outcome = decompile(file, how, d.source, d.console);
    return d;
}

// A main program of these records; its first line is line 5, behind the
// header comment.
bytes main_program(const bytes& code, const std::vector<std::string>& names) {
    // The header's argument is the number of procedures behind the main program. With 0 the file
    // holds a single block and needs no directory.
    fox_builder fox;
    fox.header(0).block(code, names);
    return fox.data();
}

// One row of the tables: the records of a main program, the block's names that the records refer
// to by index, and the expected texts in the grouping of fact_texts.
struct facts_case {
    std::string what;
    bytes code;
    std::vector<std::string> names;
    std::vector<std::string> facts;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the description for a
// parameter instead of a dump of its bytes.
void PrintTo(const facts_case& c, std::ostream* os) { *os << c.what; }

class record_facts : public ::testing::TestWithParam<facts_case> {};

TEST_P(record_facts, are_read_from_the_decoded_line) {
    const decoded d = decode(main_program(GetParam().code, GetParam().names), true);
    // Only the facts are compared; the decoded source is printed on a mismatch, since the line
    // numbers can be checked against it.
    EXPECT_EQ(fact_texts(d.facts), GetParam().facts) << d.source;
}

bytes c(std::uint8_t code) { return code_byte(code); }
// The index counts from 0 into the names given with the block: with {"LISTAR", "X"}, n(1) is X.
bytes n(std::uint16_t index) { return name_item(index); }

INSTANTIATE_TEST_SUITE_P(
    calls, record_facts,
    ::testing::Values(
        facts_case{"DO a program", record(OPCODE_DO, {n(0)}), {"ADD"}, {"do add 5"}},
        facts_case{"DO WITH arguments", record(OPCODE_DO, {n(0), c(CLAUSE_WITH), expr({byte_const(1, 1)}), c(CLAUSE_LIST_COMMA), n(1)}),
                   {"LISTAR", "X"}, {"do listar with 5"}},
        facts_case{"DO WHILE and DO CASE call nothing",
                   records({record(OPCODE_DO, {c(CLAUSE_WHILE), expr({n(0)}), label(0x20)}),
                            record(OPCODE_DO, {c(CLAUSE_CASE), label(0x30)})}),
                   {"X"}, {}},
        facts_case{"a name call in the condition of DO WHILE is a call",
                   record(OPCODE_DO, {c(CLAUSE_WHILE), expr({mark(), n(0), call_name(1), code_byte(OPERATOR_PLUS)}),
                                      label(0x20)}),
                   {"X", "VALIDA"}, {"function valida 5"}},
        facts_case{"SET PROCEDURE TO", record(OPCODE_SET, {c(CLAUSE_PROCEDURE), c(CLAUSE_TO), n(0)}), {"FUNCOES"},
                   {"set_procedure funcoes 5"}},
        facts_case{"a name call in an expression",
                   record(OPCODE_IF, {expr({mark(), n(0), call_name(1), byte_const(1, 1), code_byte(OPERATOR_PLUS)}), label(0x10)}),
                   {"X", "VALIDA"}, {"function valida 5"}},
        facts_case{"a name call behind the command word", record(OPCODE_PRINT, {call_name(0), expr({n(1)}), c(OPERATOR_PARENTHESIS)}),
                   {"TAX", "X"}, {"function tax 5"}},
        facts_case{"an expression left open by its record is never written: its calls are none",
                   record(OPCODE_PRINT, {code_byte(CODE_EXPR_BEGIN), mark(), call_name(0)}),
                   {"LOST"}, {}},
        facts_case{"a second begin code drops the calls gathered before it",
                   record(OPCODE_PRINT, {code_byte(CODE_EXPR_BEGIN), mark(), call_name(0), expr({mark(), call_name(1)})}),
                   {"DROPPED", "KEPT"}, {"function kept 5"}},
        facts_case{"DIMENSION declares arrays, whose elements are no calls",
                   record(OPCODE_DIMENSION, {call_name(0), expr({byte_const(2, 10)}), c(OPERATOR_PARENTHESIS)}), {"ARR"},
                   {"array arr"}},
        facts_case{"a name past the block's names is no plain name", record(OPCODE_DO, {n(7)}), {}, {"dynamic DO ?NAME? 5"}}));

// The records that may call a function are picked by a search for the
// name-call code that goes on from record to record through the block: the
// code standing in a line that is picked or passed over for other reasons,
// or in a name's index, leaves no later call unfound.
bytes call_behind_word(std::uint16_t name) {
    // The argument is always the name at index 1, so each names list used with this helper needs
    // an entry there. With {"TAX", "X"} and index 0 the record is a call of TAX with X as its
    // argument.
    return record(OPCODE_PRINT, {call_name(name), expr({n(1)}), c(OPERATOR_PARENTHESIS)});
}

INSTANTIATE_TEST_SUITE_P(
    picked_records, record_facts,
    ::testing::Values(
        facts_case{"calls in records apart", records({call_behind_word(0), record(OPCODE_CLEAR), call_behind_word(2)}),
                   {"TAX", "X", "FEE"}, {"function tax 5", "function fee 7"}},
        facts_case{"the code in a literal line, then a call",
                   records({record(OPCODE_CLEAR), literal_line("\xF6\xF6"), call_behind_word(0)}), {"TAX", "X"},
                   {"function tax 7"}},
        facts_case{"the code in a file command's name index, then calls",
                   records({record(OPCODE_CLEAR), record(OPCODE_DO, {n(0xF6)}), call_behind_word(0), call_behind_word(0)}),
                   {"TAX", "X"}, {"function tax 7", "function tax 8", "dynamic DO ?NAME? 6"}}));

INSTANTIATE_TEST_SUITE_P(
    files, record_facts,
    ::testing::Values(
        facts_case{"USE with its index list",
                   record(OPCODE_USE, {n(0), c(CLAUSE_INDEX), n(1), c(CLAUSE_LIST_COMMA), n(2), c(CLAUSE_ALIAS), n(3)}),
                   {"CHEQUES", "NOME", "DATA", "CH"},
                   {"file database cheques USE 5", "file index nome USE INDEX 5", "file index data USE INDEX 5"}},
        facts_case{"USE alone closes the file", record(OPCODE_USE), {}, {}},
        facts_case{"APPEND FROM, but not APPEND BLANK",
                   records({record(OPCODE_APPEND, {c(CLAUSE_FROM), n(0)}), record(OPCODE_APPEND, {c(CLAUSE_BLANK)})}), {"OLD"},
                   {"file database old APPEND FROM 5"}},
        facts_case{"COPY TO and COPY STRUCTURE TO write databases, COPY FILE any file",
                   records({record(OPCODE_COPY, {c(CLAUSE_TO), n(0)}), record(OPCODE_COPY, {c(CLAUSE_STRUCTURE), c(CLAUSE_TO), n(1)}),
                            record(OPCODE_COPY, {c(CLAUSE_FILE), n(2), c(CLAUSE_TO), n(3)})}),
                   {"BACKUP", "EMPTY", "A", "B"},
                   {"file database backup COPY TO 5", "file database empty COPY TO 6", "file other a COPY FILE 7",
                    "file other b COPY FILE TO 7"}},
        facts_case{"SAVE TO and RESTORE FROM name memory files; SAVE SCREEN TO a variable",
                   records({record(OPCODE_SAVE, {c(CLAUSE_TO), n(0)}), record(OPCODE_SAVE, {c(CLAUSE_SCREEN), c(CLAUSE_TO), n(1)}),
                            record(OPCODE_RESTORE, {c(CLAUSE_FROM), n(0), c(CLAUSE_ADDITIVE)})}),
                   {"MEMVARS", "TELA"}, {"file memory memvars SAVE TO 5", "file memory memvars RESTORE FROM 7"}},
        facts_case{"SET FORMAT, SET INDEX with a list and SET ALTERNATE; SET TALK names none",
                   records({record(OPCODE_SET, {c(CLAUSE_FORM), c(CLAUSE_TO), n(0)}),
                            record(OPCODE_SET, {c(CLAUSE_INDEX), c(CLAUSE_TO), n(1), c(CLAUSE_LIST_COMMA), n(2)}),
                            record(OPCODE_SET, {c(CLAUSE_ALTERNATE), c(CLAUSE_TO), n(3)}),
                            record(OPCODE_SET, {c(CLAUSE_TALK), c(CLAUSE_OFF)})}),
                   {"TELA", "NOME", "DATA", "LOG"},
                   {"file format tela SET FORMAT TO 5", "file index nome SET INDEX TO 6", "file index data SET INDEX TO 6",
                    "file alternate log SET ALTERNATE TO 7"}},
        facts_case{"REPORT FORM, LABEL FORM and INDEX ON TO",
                   records({record(OPCODE_REPORT, {c(CLAUSE_FORM), n(0), c(CLAUSE_TO), c(CLAUSE_PRINT)}),
                            record(OPCODE_LABEL, {c(CLAUSE_FORM), n(1)}),
                            record(OPCODE_INDEX, {c(CLAUSE_ON), n(2), c(CLAUSE_TO), n(3)})}),
                   {"LISTA", "ETIQ", "NOME", "NOMES"},
                   {"file report lista REPORT FORM 5", "file label etiq LABEL FORM 6", "file index nomes INDEX ON TO 7 key nome"}},
        facts_case{"SORT, TOTAL and JOIN write databases",
                   records({record(OPCODE_SORT, {c(CLAUSE_TO), n(0), c(CLAUSE_ON), n(1)}),
                            record(OPCODE_TOTAL, {c(CLAUSE_ON), n(1), c(CLAUSE_TO), n(2)}),
                            record(OPCODE_JOIN, {c(CLAUSE_WITH), n(3), c(CLAUSE_TO), n(4)})}),
                   {"SORTED", "NOME", "TOTALS", "B", "JOINED"},
                   {"file database sorted SORT TO 5", "file database totals TOTAL TO 6", "file database joined JOIN TO 7"}},
        facts_case{"a file name stored as a string", record(OPCODE_USE, {string_const("C:\\DADOS\\CHEQUES")}), {},
                   {"file database C:\\DADOS\\CHEQUES USE 5"}},
        // The source writes a string up to its first zero byte: so does the map.
        facts_case{"a file name stored as a string ends at its first zero byte",
                   record(OPCODE_USE, {string_const(std::string("CHEQUES\0OLD", 11))}), {},
                   {"file database CHEQUES USE 5"}},
        facts_case{"an expression as the target is dynamic, shown as the line writes it",
                   record(OPCODE_USE, {expr({n(0), n(1), code_byte(OPERATOR_PLUS)})}), {"A", "B"}, {"dynamic USE a+b 5"}}));

// What a line names, compiled or stored as a macro line: the first word
// behind the command or its clause is the target, a plain name whatever
// follows; a file name's extension is kept and dropped for the lookup;
// macro lines' name calls; the handlers of ON; a dynamic target's whole
// text; INDEX ON's key.
INSTANTIATE_TEST_SUITE_P(
    targets, record_facts,
    ::testing::Values(
        facts_case{"a plain database followed by another word, compiled", record(OPCODE_USE, {n(0), n(1)}),
                   {"EST000", "NEW"}, {"file database est000 USE 5"}},
        facts_case{"a plain database followed by other clauses, in a macro line",
                   macro_line("use ssf003 in 0 alias s03 order 1"), {}, {"file database ssf003 USE 5"}},
        facts_case{"DO name IN file calls the name", macro_line("DO top IN tbl_proc.prg"), {}, {"do top 5"}},
        facts_case{"DO name.ext keeps its extension, compiled", record(OPCODE_DO, {n(0)}), {"LISTAR.PRG"},
                   {"do listar.prg 5"}},
        facts_case{"SET PROCEDURE TO name.ext in a macro line", macro_line("SET PROCEDURE TO funcoes.prg"), {},
                   {"set_procedure funcoes.prg 5"}},
        facts_case{"a name call in a macro line", macro_line("x = valida(&campo)"), {}, {"function valida 5"}},
        facts_case{"ON ERROR DO, compiled with its command as a string",
                   record(OPCODE_ON, {c(CLAUSE_ERROR), string_const("DO errproc WITH ERROR()")}), {},
                   {"on_error errproc with 5"}},
        facts_case{"ON ESCAPE DO, compiled with its command as names",
                   record(OPCODE_ON, {c(CLAUSE_ESCAPE), n(0), n(1)}), {"DO", "SAIR"}, {"on_escape sair 5"}},
        facts_case{"ON KEY LABEL k DO, compiled",
                   record(OPCODE_ON, {c(CLAUSE_KEY), c(CLAUSE_LABEL), n(0), string_const("DO ajuda")}), {"F2"},
                   {"on_key ajuda 5"}},
        facts_case{"ON KEY = n DO, in a macro line", macro_line("ON KEY = 300 DO x.prg"), {}, {"on_key x.prg 5"}},
        facts_case{"ON ERROR of a macro", macro_line("ON ERROR DO &h"), {}, {"dynamic ON ERROR DO &h 5"}},
        facts_case{"a dynamic target's text is never cut inside parentheses",
                   macro_line("USE s_path+(arr_list(i,1)) ALIAS x"), {},
                   {"function arr_list 5", "dynamic USE s_path+(arr_list(i,1)) 5"}},
        facts_case{"INDEX ON keeps its key for a dynamic target", macro_line("INDEX ON key TO &x"), {},
                   {"dynamic INDEX ON TO &x 5 key key"}},
        facts_case{"INDEX ON keeps its key expression, compiled",
                   record(OPCODE_INDEX, {c(CLAUSE_ON), expr({n(0), n(1), code_byte(OPERATOR_PLUS)}), c(CLAUSE_TO), n(2)}),
                   {"CODIGO", "NOME", "CLICOD"}, {"file index clicod INDEX ON TO 5 key codigo+nome"}},
        facts_case{"SET ALTERNATE TO names an alternate file", macro_line("SET ALTERNATE TO log"), {},
                   {"file alternate log SET ALTERNATE TO 5"}}));

// Here the command is plain text that has to be split into words, and names keep the case they
// were typed in, as Funcoes shows. A dynamic target's text is just the macro, "&dbf", where an
// expression in a record gives the whole line. One line can yield both sorts: of "INDEX nome,
// &idx" the first is a file and the second is dynamic.
INSTANTIATE_TEST_SUITE_P(
    macro_lines, record_facts,
    ::testing::Values(
        facts_case{"DO with a macro argument is still a call", macro_line("DO menu WITH &x"), {}, {"do menu with 5"}},
        facts_case{"DO of a macro is dynamic", macro_line("DO &prog"), {}, {"dynamic DO &prog 5"}},
        facts_case{"USE of a macro is dynamic, its plain index is a file", macro_line("USE &dbf INDEX nome, &idx"), {},
                   {"file index nome USE INDEX 5", "dynamic USE &dbf 5", "dynamic USE INDEX &idx 5"}},
        facts_case{"keywords by their first four letters, in any case", macro_line("set proc to Funcoes"), {},
                   {"set_procedure Funcoes 5"}},
        facts_case{"REPO FORM is REPORT FORM", macro_line("REPO FORM lista TO PRINT"), {}, {"file report lista REPORT FORM 5"}},
        facts_case{"the word behind DO is the program even when it is a clause word", macro_line("DO help"), {},
                   {"do help 5"}},
        facts_case{"DO WHILE in a macro line calls nothing", macro_line("DO WHILE &cond"), {}, {}},
        facts_case{"! runs a program of the system", macro_line("! dir *.prg"), {}, {"file other dir RUN 5"}},
        facts_case{"a CODE_WORD group inside the text is left out", macro_line("DO \xF9\x01\x02\x03menu"), {},
                   {"do menu 5"}},
        facts_case{"an assignment names nothing", macro_line("x = &y"), {}, {}},
        facts_case{"a literal line is text, not a command", literal_line("DO ghost"), {}, {}}));

// The line of each fact is the line of the written source where its
// command's line starts: behind the header comment, the continuation lines
// of a long line and a procedure's framing.
TEST(fact_lines, are_the_lines_of_the_written_source) {
    // The expected lines add up like this: four lines of header comment, the long print on 5 to 7,
    // DO one on 8, the macro line on 9. The procedure's framing takes 10 to 12, so its first
    // record stands on 13 and its USE on 14.
    fox_builder fox;
    fox.header(1)
        .block(records({record(OPCODE_PRINT, {expr({string_const(std::string(50, 'a'))}), c(CLAUSE_LIST_COMMA),
                                              expr({string_const(std::string(50, 'b'))}), c(CLAUSE_LIST_COMMA),
                                              expr({string_const(std::string(50, 'c'))})}),
                        record(OPCODE_DO, {n(0)}), macro_line("DO   two   WITH  &x")}),
               {"ONE"})
        .block(records({record(0x00, {call_name(0)}), record(OPCODE_USE, {n(1)})}), {"X", "CHEQUES"})
        .directory({"PROC"});
    const decoded d = decode(fox.data(), true);
    // Asserted, not just expected: the checks below index into the lines and the facts, which a
    // run that stopped early might not have filled.
    ASSERT_EQ(d.outcome.status, status_complete) << d.console;
    const std::vector<std::string> lines = lines_of(d.source);
    ASSERT_EQ(fact_texts(d.facts),
              (std::vector<std::string>{"do one 8", "do two with 9", "function x 13", "file database cheques USE 14"}))
        << d.source;
    // Fact lines count from 1 and the vector from 0, hence the subtraction; the first operand is
    // kept as the number in the expected text.
    EXPECT_EQ(lines[8 - 1], "DO one");
    // The runs of spaces in the macro line are written as single ones, yet the name and the WITH
    // were still recognised.
    EXPECT_EQ(lines[9 - 1], "DO two WITH &x");
    EXPECT_EQ(lines[13 - 1], "UNIDENTIFIED x(");  // a line with no command row breaks even as a block's first
    EXPECT_EQ(lines[14 - 1], "USE cheques");
    EXPECT_EQ(d.facts.procedures, std::vector<std::string>{"proc"});
    // Blocks count from 0 for the main program, so the first procedure is block 1.
    EXPECT_EQ(d.facts.files[0].block, 1u);
}

// A program whose source is several times the output buffer: the buffer is
// handed on in the middle of records, of calls and of dynamic targets whose
// lines are continued among them, and between the facts stand stretches of
// text from none to hundreds of lines, of lines as long as the counting
// steps. Each call's line is still the line that shows it, and a dynamic
// target's text is still its whole target.
TEST(fact_lines, stay_the_lines_of_the_source_across_long_texts_and_full_buffers) {
    const std::vector<std::string> names = {"ALPHA", "B", "GAMMA_LONG", "D", "X", "Y"};
    // "? "...."" and its line break: 48 characters.
    const bytes filler = record(OPCODE_PRINT, {expr({string_const(std::string(43, 's'))})});
    bytes sum = join({code_byte(CODE_EXPR_BEGIN), n(4)});
    std::string sum_text = "x";
    for (int term = 1; term < 40; ++term) {
        sum = join({sum, n(term % 2 == 0 ? 4 : 5), code_byte(OPERATOR_PLUS)});
        sum_text += term % 2 == 0 ? "+x" : "+y";
    }
    const bytes use_sum = record(OPCODE_USE, {sum, code_byte(CODE_EXPR_END)});
    constexpr std::uint16_t PROCEDURES = 24;
    fox_builder fox;
    fox.header(PROCEDURES);
    std::size_t facts_made = 0;
    for (std::uint16_t block = 0; block <= PROCEDURES; ++block) {
        const bool long_texts = block % 6 == 2;
        bytes code;
        for (std::size_t k = 0;; ++k) {
            const std::size_t stretch = long_texts ? 700 : k % 3;
            bytes group;
            for (std::size_t i = 0; i < stretch; ++i) group.insert(group.end(), filler.begin(), filler.end());
            const bytes fact = k % 2 == 1 ? use_sum : record(OPCODE_DO, {n(static_cast<std::uint16_t>(k % 4))});
            group.insert(group.end(), fact.begin(), fact.end());
            if (code.size() + group.size() > 65000) break;
            code.insert(code.end(), group.begin(), group.end());
            ++facts_made;
        }
        fox.block(code, names);
    }
    fox.directory(std::vector<std::string>(PROCEDURES, "PROC"));
    const decoded d = decode(fox.data(), true);
    ASSERT_EQ(d.outcome.status, status_complete) << d.console;
    ASSERT_GT(d.source.size(), 4u << 18);  // four times the output buffer
    EXPECT_EQ(d.source, decode(fox.data(), false).source);
    ASSERT_EQ(d.facts.calls.size() + d.facts.dynamic.size(), facts_made);
    const std::vector<std::string> lines = lines_of(d.source);
    for (const call_fact& call : d.facts.calls) {
        ASSERT_TRUE(call.line >= 1 && call.line <= lines.size());
        ASSERT_EQ(lines[call.line - 1], "DO " + call.name) << "line " << call.line;
    }
    for (const dynamic_fact& target : d.facts.dynamic) {
        ASSERT_TRUE(target.line >= 1 && target.line <= lines.size());
        ASSERT_EQ(target.text, sum_text) << "line " << target.line;
        ASSERT_EQ(lines[target.line - 1], ("USE " + target.text).substr(0, lines[target.line - 1].size() - 1) + ";")
            << "line " << target.line;
    }
}

// Gathering the facts changes nothing the run writes, on one thread or
// asked for several, and a run that fails keeps the facts read before.
TEST(fact_gathering, writes_what_the_run_writes_without_it) {
    const std::string demo_text = read_file(KELDRAVE_DEMO_FOX);
    const bytes demo(demo_text.begin(), demo_text.end());
    for (const unsigned jobs : {1u, 4u}) {
        const decoded plain = decode(demo, false, jobs);
        const decoded gathered = decode(demo, true, jobs);
        EXPECT_EQ(gathered.source, plain.source);
        EXPECT_EQ(gathered.console, plain.console);
        EXPECT_EQ(gathered.outcome.status, plain.outcome.status);
        // Shows that the second run really gathered; otherwise the equalities above could hold
        // because nothing was collected.
        EXPECT_FALSE(gathered.facts.calls.empty());
    }
    fox_builder cut;
    cut.header(1).block(record(OPCODE_DO, {n(0)}), {"FIRST"}).length(1).raw({0, 0}).directory({"LOST"});
    const decoded plain = decode(cut.data(), false);
    const decoded gathered = decode(cut.data(), true);
    EXPECT_EQ(gathered.source, plain.source);
    EXPECT_EQ(gathered.outcome.failure, failure::malformed_block_length);
    EXPECT_EQ(fact_texts(gathered.facts), std::vector<std::string>{"do first 5"});
    EXPECT_EQ(gathered.facts.procedures, std::vector<std::string>{"lost"});

    // The directory is read before the header is checked: a file refused
    // for its signature still names its procedures, as the source would
    // show them (a control character as '?').
    fox_builder unsigned_file;
    // Both blocks are a plain RETURN, which leaves the header value as the cause of the refusal.
    unsigned_file.header(1, 0x00).block(record(OPCODE_RETURN)).block(record(OPCODE_RETURN)).directory({"NE\nXT"});
    const decoded refused = decode(unsigned_file.data(), true);
    EXPECT_EQ(refused.outcome.failure, failure::not_compiled);
    EXPECT_EQ(refused.facts.procedures, std::vector<std::string>{"ne?xt"});
}

}  // namespace
}  // namespace keldrave::test
