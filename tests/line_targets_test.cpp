// What a command line names: the first word behind the command or its
// clause is the target, a plain name makes a plain fact whatever follows,
// and only a macro or an expression is dynamic, with its whole text. Read
// from a macro line's text and from a compiled line's pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/line_targets.h"
#include "vocabulary/codes.h"
#include "vocabulary/file_commands.h"

namespace keldrave::test {
namespace {

constexpr std::string_view KINDS[] = {"database", "index", "format", "report", "label", "memory", "alternate", "other"};
constexpr std::string_view CALLS[] = {"do", "function", "set_procedure", "on_error", "on_escape", "on_key"};

// Each target as one short text: "do NAME>LOOKUP [with]", "file KIND NAME
// (COMMAND) [key KEY]", "dynamic (COMMAND) TEXT [key KEY]", "array NAME".
std::vector<std::string> target_texts(const line_targets& targets) {
    std::vector<std::string> texts;
    for (const called_target& c : targets.calls) {
        std::string text = std::string(CALLS[static_cast<std::size_t>(c.kind)]) + " " + c.name;
        if (c.lookup != c.name) text += ">" + c.lookup;
        if (c.with) text += " with";
        texts.push_back(text);
    }
    for (const named_file& f : targets.files) {
        std::string text =
            "file " + std::string(KINDS[static_cast<std::size_t>(f.kind)]) + " " + f.name + " (" + std::string(f.command) + ")";
        if (!f.key.empty()) text += " key " + f.key;
        texts.push_back(text);
    }
    for (const dynamic_target& d : targets.dynamic) {
        std::string text = "dynamic (" + std::string(d.command) + ") " + d.text;
        if (!d.key.empty()) text += " key " + d.key;
        texts.push_back(text);
    }
    for (const std::string& a : targets.arrays) texts.push_back("array " + a);
    return texts;
}

struct macro_case {
    std::string_view text;
    std::vector<std::string> targets;
};

// One row per rule, the lines of real applications among them.
const macro_case MACRO_LINES[] = {
    // A plain name behind the command is the target whatever follows it.
    {"USE est000 new", {"file database est000 (USE)"}},
    {"USE dbDLR1 SHARED", {"file database dbDLR1 (USE)"}},
    {"USE timhistr share", {"file database timhistr (USE)"}},
    {"USE concepto AGAIN ALIAS concepto ORDER codigo", {"file database concepto (USE)"}},
    {"use ssf003 in 0 alias s03 order 1", {"file database ssf003 (USE)"}},
    {"USE clientes INDEX cli1, cli2 ALIAS c", {"file database clientes (USE)", "file index cli1 (USE INDEX)",
                                                "file index cli2 (USE INDEX)"}},
    {"USE status", {"file database status (USE)"}},
    {"USE", {}},
    // DO: a call of the first word, IN and the rest left aside; the
    // extension is dropped for the lookup and kept in the name.
    {"DO top IN tbl_proc.prg", {"do top"}},
    {"do ctop in looks", {"do ctop"}},
    {"DO listar.prg", {"do listar.prg>listar"}},
    {"DO menu WITH 1, 'x'", {"do menu with"}},
    {"DO c:\\app\\menu.prg", {"do c:\\app\\menu.prg>c:\\app\\menu"}},
    {"DO WHILE .T.", {}},
    {"DO CASE", {}},
    {"DO &prog WITH x", {"dynamic (DO) &prog"}},
    {"DO (cProg)", {"dynamic (DO) (cProg)"}},
    {"SET PROCEDURE TO procs.prg", {"set_procedure procs.prg>procs"}},
    {"set proc to rotinas", {"set_procedure rotinas"}},
    {"SET PROCEDURE TO", {}},
    // A dynamic target's text is the whole target, never cut inside
    // parentheses, brackets or strings, and ends at the next word that is
    // not joined to it by an operator.
    {"USE s_path+(arr_list(i,1))", {"function arr_list", "dynamic (USE) s_path+(arr_list(i,1))"}},
    {"USE s_path + (arr_list(i, 1)) ALIAS x", {"function arr_list", "dynamic (USE) s_path + (arr_list(i, 1))"}},
    {"USE &cArq NEW", {"dynamic (USE) &cArq"}},
    {"USE (dir+[a b]) ALIAS y", {"dynamic (USE) (dir+[a b])"}},
    {"USE \"c d\"", {"dynamic (USE) \"c d\""}},
    // INDEX ON keeps its key expression, plain or dynamic target alike.
    {"INDEX ON key TO &x", {"dynamic (INDEX ON TO) &x key key"}},
    {"INDEX ON codigo+nome TO clicod", {"file index clicod (INDEX ON TO) key codigo+nome"}},
    {"INDEX ON STR(a, 5) + b TO ind1 UNIQUE", {"file index ind1 (INDEX ON TO) key STR(a, 5) + b"}},
    // The word right behind a clause the target stands behind is the
    // target, whatever it is called.
    {"SET INDEX TO a1, a2", {"file index a1 (SET INDEX TO)", "file index a2 (SET INDEX TO)"}},
    {"SET INDEX TO a1,&a2", {"file index a1 (SET INDEX TO)", "dynamic (SET INDEX TO) &a2"}},
    {"COPY TO file", {"file database file (COPY TO)"}},
    {"COPY FILE a.txt TO b.txt", {"file other a.txt (COPY FILE)", "file other b.txt (COPY FILE TO)"}},
    {"REPORT FORM rel01 TO PRINT", {"file report rel01 (REPORT FORM)"}},
    {"CREATE REPORT r1", {"file report r1 (CREATE REPORT)"}},
    {"SAVE SCREEN TO tela", {}},
    {"RESTORE FROM vars ADDITIVE", {"file memory vars (RESTORE FROM)"}},
    {"SET FORMAT TO tela1", {"file format tela1 (SET FORMAT TO)"}},
    {"RUN copy a.dbf b.dbf", {"file other copy (RUN)"}},
    {"! dir", {"file other dir (RUN)"}},
    // ON ERROR, ON ESCAPE and ON KEY run a program as DO does.
    {"ON ERROR DO errproc WITH ERROR()", {"on_error errproc with"}},
    {"ON ESCAPE DO sair", {"on_escape sair"}},
    {"ON KEY LABEL F2 DO ajuda", {"on_key ajuda"}},
    {"ON KEY = 300 DO x", {"on_key x"}},
    {"ON KEY =-9 DO y.prg", {"on_key y.prg>y"}},
    {"ON KEY DO z", {"on_key z"}},
    {"ON ERROR DO &h", {"dynamic (ON ERROR DO) &h"}},
    {"ON ERROR", {}},
    {"ON ESCAPE RETURN", {}},
    // Name calls of any line's text: a name before "(", outside strings,
    // not a built-in function nor a macro.
    {"x = valida(&campo)", {"function valida"}},
    {"? alltrim(nome), 'f(x)', subs(a,1), &fn(1), mostra ( 2 ), date()", {"function alltrim"}},
    {"?lastkey()", {"function lastkey"}},
    {"IF(ok(1), x, y)", {"function ok"}},
    {"DO grava WITH calc(a)", {"do grava with", "function calc"}},
    {"DIMENSION tab(10), v(len(x), maxi(2))", {"function maxi", "array tab", "array v"}},
    {"", {}},
};

TEST(line_targets, macro_lines) {
    for (const macro_case& c : MACRO_LINES) {
        EXPECT_EQ(target_texts(macro_line_targets(c.text)), c.targets) << c.text;
    }
}

constexpr std::uint8_t CLAUSE_ALIAS = clause_code("ALIAS");
constexpr std::uint8_t CLAUSE_ERROR = clause_code("ERROR");
constexpr std::uint8_t CLAUSE_ON = clause_code("ON");

line_piece clause(std::uint8_t code) { return {line_piece_type::clause, code, {}, false}; }
line_piece comma() { return {line_piece_type::comma, 0, {}, false}; }
line_piece plain(std::string_view text) { return {line_piece_type::operand, 0, text, true}; }
line_piece expression(std::string_view text) { return {line_piece_type::operand, 0, text, false}; }

struct compiled_case {
    std::string_view what;
    std::uint8_t opcode;
    std::vector<line_piece> pieces;
    std::vector<std::string> targets;
};

TEST(line_targets, compiled_lines) {
    const compiled_case cases[] = {
        {"a plain name followed by another operand", OPCODE_USE, {plain("est000"), plain("new")},
         {"file database est000 (USE)"}},
        {"an expression target", OPCODE_USE, {expression("s_path+(arr_list(i,1))"), clause(CLAUSE_ALIAS)},
         {"dynamic (USE) s_path+(arr_list(i,1))"}},
        {"DO with its extension and WITH", OPCODE_DO, {plain("listar.prg"), clause(CLAUSE_WITH), plain("a")},
         {"do listar.prg>listar with"}},
        {"DO WHILE", OPCODE_DO, {clause(CLAUSE_WHILE), expression(".T.")}, {}},
        {"SET PROCEDURE TO name.ext", OPCODE_SET, {clause(CLAUSE_PROCEDURE), clause(CLAUSE_TO), plain("p.prg")},
         {"set_procedure p.prg>p"}},
        {"a list of indexes", OPCODE_SET,
         {clause(CLAUSE_INDEX), clause(CLAUSE_TO), plain("a"), comma(), expression("&b")},
         {"file index a (SET INDEX TO)", "dynamic (SET INDEX TO) &b"}},
        {"INDEX ON keeps its key", OPCODE_INDEX,
         {clause(CLAUSE_ON), expression("codigo+nome"), clause(CLAUSE_TO), expression("&x")},
         {"dynamic (INDEX ON TO) &x key codigo+nome"}},
        {"INDEX ON with a plain target", OPCODE_INDEX,
         {clause(CLAUSE_ON), plain("codigo"), clause(CLAUSE_TO), plain("i1")},
         {"file index i1 (INDEX ON TO) key codigo"}},
        {"RUN takes its command's first word", OPCODE_RUN, {plain("copy a b")}, {"file other copy (RUN)"}},
        {"ON is read by its line's text, not its pieces", OPCODE_ON, {clause(CLAUSE_ERROR), plain("DO errproc")}, {}},
    };
    for (const compiled_case& c : cases) {
        EXPECT_EQ(target_texts(compiled_line_targets(c.opcode, c.pieces)), c.targets) << c.what;
    }
}

TEST(line_targets, lookup_name_drops_the_extension_only) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"listar.prg", "listar"}, {"listar", "listar"},   {"dir.x\\prog", "dir.x\\prog"},
        {".prg", ".prg"},         {"a.b.prg", "a.b"},     {"c:x.fox", "c:x"},
    };
    for (const auto& [name, lookup] : cases) EXPECT_EQ(without_extension(name), lookup) << name;
}

}  // namespace
}  // namespace keldrave::test
