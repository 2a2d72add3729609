// Writes the small application the page's browser tests open, assembled
// item by item: a main program that calls a menu held in a file of its own
// and one of its own procedures, a menu that calls a program nobody has,
// a file in a subfolder, a file cut short, and a file that is no program.
//
//     make_page_fixtures DIR     (writes DIR/app/...)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fox_builder.h"
#include "vocabulary/codes.h"

using namespace keldrave;
using namespace keldrave::test;

namespace {

// SET TALK OFF, a string whose bytes above 0x7F read differently in each
// DOS code page, and calls of MENU (another file) and SHOWTOTAL (a procedure).
fox_builder main_program() {
    enum : std::uint16_t { greeting, menu, showtotal };
    fox_builder fox;
    fox.header(1)
        .block(records({
                   record(OPCODE_SET, {code_byte(CLAUSE_TALK), code_byte(CLAUSE_OFF)}),
                   record(OPCODE_STORE, {expr({string_const("Gr\x81\xE1" "e \x80\x9A\xA5")}), code_byte(CLAUSE_TO),
                                         name_item(greeting)}),
                   record(OPCODE_DO, {name_item(menu)}),
                   record(OPCODE_DO, {name_item(showtotal)}),
                   record(OPCODE_RETURN),
               }),
               {"GREETING", "MENU", "SHOWTOTAL"})
        .block(records({record(OPCODE_CLEAR), record(OPCODE_RETURN)}), {})
        .directory({"SHOWTOTAL"});
    return fox;
}

// DO REPORTS, which no file of the application holds.
fox_builder menu_program() {
    fox_builder fox;
    fox.header(0)
        .block(records({record(OPCODE_USE, {string_const("customers")}), record(OPCODE_DO, {name_item(0)}),
                        record(OPCODE_RETURN)}),
               {"REPORTS"})
        .directory({});
    return fox;
}

fox_builder lower_program() {
    fox_builder fox;
    fox.header(0).block(records({record(OPCODE_CLOSE, {code_byte(CLAUSE_DATABASES)}), record(OPCODE_RETURN)}), {});
    fox.directory({});
    return fox;
}

bool write_bytes(const std::filesystem::path& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_page_fixtures DIR\n");
        return 2;
    }
    const std::filesystem::path app = std::filesystem::path(argv[1]) / "app";
    std::filesystem::create_directories(app / "sub");
    // The main program cut inside its code: the classic run fails with
    // "Unexpected end of file" after the header and the directory were read.
    bytes broken = main_program().data();
    broken.resize(34 + 8);
    bool ok = main_program().write((app / "MAIN.FOX").string()) && menu_program().write((app / "MENU.FOX").string()) &&
              lower_program().write((app / "sub" / "lower.fox").string()) && write_bytes(app / "BROKEN.FOX", broken);
    std::ofstream notes(app / "notes.txt");
    notes << "not a compiled program\n";
    return ok && notes ? 0 : 1;
}
