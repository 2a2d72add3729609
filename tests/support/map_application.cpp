#include "support/map_application.h"

#include <string>

#include "support/data_file_builder.h"
#include "support/file_text.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"
#include "vocabulary/file_commands.h"

namespace keldrave::test {

namespace {

constexpr std::uint8_t CLAUSE_ON = clause_code("ON");
constexpr std::uint8_t CLAUSE_BLANK = clause_code("BLANK");
constexpr std::uint8_t CLAUSE_KEY = clause_code("KEY");

bytes do_line(std::uint16_t program) { return record(OPCODE_DO, {name_item(program)}); }

bytes clause(std::uint8_t code) { return code_byte(code); }

// MENU: the entry point.
bytes menu() {
    enum : std::uint16_t { funcoes, cheques, criar, add, listar, x, valida, ghost, nome, status, f2 };
    const bytes main = records({
        record(OPCODE_SET, {clause(CLAUSE_TALK), clause(CLAUSE_OFF)}),
        record(OPCODE_SET, {clause(CLAUSE_PROCEDURE), clause(CLAUSE_TO), name_item(funcoes)}),
        record(OPCODE_USE, {name_item(cheques), clause(CLAUSE_INDEX), name_item(cheques)}),
        do_line(criar),
        // A line long enough to be continued: the lines behind it count it twice.
        record(OPCODE_PRINT, {expr({string_const(std::string(40, '='))}), clause(CLAUSE_LIST_COMMA),
                              expr({string_const(std::string(40, '-'))})}),
        record(OPCODE_DO, {clause(CLAUSE_WHILE), expr({code_byte(CONSTANT_TRUE)}), label(0x0040)}),
        record(OPCODE_IF, {expr({mark(), name_item(x), call_name(valida)}), label(0x0030)}),
        do_line(add),
        record(OPCODE_ELSE, {label(0x0038)}),
        record(OPCODE_DO, {name_item(listar), clause(CLAUSE_WITH), expr({byte_const(1, 1)})}),
        record(OPCODE_ENDIF),
        record(OPCODE_ENDDO),
        macro_line("DO &prog"),
        macro_line("DO print WITH &x"),
        do_line(ghost),
        record(OPCODE_INDEX, {clause(CLAUSE_ON), name_item(nome), clause(CLAUSE_TO), name_item(cheques)}),
        record(OPCODE_REPLACE, {name_item(status), clause(CLAUSE_WITH), expr({string_const("ok")})}),
        // Lines whose targets are plain names whatever follows them, an
        // ON KEY that runs a program, and names called in macro lines.
        macro_line("USE CHEQUES.DBF SHARED"),
        macro_line("use est000 new"),
        macro_line("ON ERROR DO erro"),
        record(OPCODE_ON, {clause(CLAUSE_KEY), clause(CLAUSE_LABEL), name_item(f2), string_const("DO listar.prg")}),
        macro_line("x = valida(&campo) .AND. lastkey() = 27"),
        record(OPCODE_RETURN),
    });
    fox_builder fox;
    fox.header(0).block(
        main, {"FUNCOES", "CHEQUES", "CRIAR", "ADD", "LISTAR", "X", "VALIDA", "GHOST", "NOME", "STATUS", "F2"});
    return fox.data();
}

// FUNCOES: the procedure file, with a procedure that is never called.
bytes funcoes() {
    fox_builder fox;
    fox.header(3)
        .block(record(OPCODE_RETURN))
        .block(records({record(OPCODE_USE, {name_item(0)}),
                        record(OPCODE_INDEX, {clause(CLAUSE_ON), name_item(1), clause(CLAUSE_TO), name_item(0)})}),
               {"CHEQUES", "NOME"})
        .block(records({record(OPCODE_RETURN, {expr({code_byte(CONSTANT_TRUE)})})}))
        .block(records({record(OPCODE_ERASE, {name_item(0)})}), {"TEMP"})
        .directory({"CRIAR", "VALIDA", "VELHO"});
    return fox.data();
}

// ADD: a program that calls a procedure of the procedure file and saves
// its memory variables.
bytes add() {
    fox_builder fox;
    fox.header(0).block(
        records({record(OPCODE_APPEND, {clause(CLAUSE_BLANK)}), do_line(0),
                 record(OPCODE_SAVE, {clause(CLAUSE_TO), name_item(1)}), record(OPCODE_USE, {name_item(2)})}),
        {"CRIAR", "MEMVARS", "CLIENTES"});
    return fox.data();
}

// Listar: its name in mixed case; its own procedure "add" wins over the
// program ADD.
bytes listar() {
    fox_builder fox;
    fox.header(1)
        .block(records({do_line(0), macro_line("USE &dbf"),
                        record(OPCODE_REPORT,
                               {clause(CLAUSE_FORM), name_item(1), clause(CLAUSE_TO), clause(CLAUSE_PRINT)})}),
               {"ADD", "CHEQUES"})
        .block(records({record(OPCODE_RETURN)}))
        .directory({"ADD"});
    return fox.data();
}

// PRINT: a program whose second block has a malformed length, so that the
// run fails after its main program.
bytes print() {
    fox_builder fox;
    fox.header(1)
        .block(records({record(OPCODE_SET, {clause(CLAUSE_FORM), clause(CLAUSE_TO), name_item(0)}), do_line(1)}),
               {"CHEQUES", "CABEC"})
        .length(1)
        .raw({0x00, 0x00, 0x00, 0x00})
        .directory({"CABEC"});
    return fox.data();
}

// OLD: nobody calls it, so it is an entry point of its own.
bytes old() {
    fox_builder fox;
    fox.header(0).block(records({record(OPCODE_QUIT)}));
    return fox.data();
}

}  // namespace

void write_map_application(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    write_file(folder / "MENU.FOX", text_of(menu()));
    write_file(folder / "FUNCOES.FOX", text_of(funcoes()));
    write_file(folder / "ADD.FOX", text_of(add()));
    write_file(folder / "Listar.Fox", text_of(listar()));
    write_file(folder / "PRINT.FOX", text_of(print()));
    write_file(folder / "OLD.FOX", text_of(old()));
    // The data: a sound database beside the programs, its index in a
    // folder under them, and a database whose header claims more records
    // than the file holds. EST000 and MEMVARS are absent.
    const auto write_data = [](const std::filesystem::path& path, const data_bytes& data) {
        write_file(path, std::string(data.begin(), data.end()));
    };
    write_data(folder / "CHEQUES.DBF", dbf_builder()
                                           .field("NUMERO", 'N', 6)
                                           .field("VALOR", 'N', 10, 2)
                                           .field("NOME", 'C', 30)
                                           .record({"1", "12.50", "ANA"})
                                           .record({"2", "7.00", "RUI"})
                                           .data());
    std::filesystem::create_directories(folder / "dados");
    write_data(folder / "dados" / "cheques.ndx", ndx_builder().key("NOME", 30).data());
    write_data(folder / "CLIENTES.DBF", dbf_builder().field("CODIGO", 'C', 6).record({"A1"}).record_count(120).data());
}

}  // namespace keldrave::test
