// Writes the small application the page's browser tests open, assembled
// item by item: a main program that calls a menu held in a file of its own
// and one of its own procedures, a menu that calls a program nobody has,
// a file in a subfolder, a file cut short, and a file that is no program.
//
//     make_page_fixtures DIR     (writes DIR/app/...)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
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

// Numbers that the decoder's own digit routines leave to the C library:
// large ones, many decimals, exact halves, infinities and NaNs. The page's
// C library is not the command's, and both must write the same digits.
fox_builder lower_program() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct number {
        std::uint8_t width;
        std::uint8_t decimals;
        double value;
    };
    const number numbers[] = {
        {12, 2, 1e30},  {25, 1, -123456789012345678901.5}, {30, 25, 0.1}, {1, 0, 2.5}, {4, 2, 0.125},
        {40, 30, 1.0 / 3.0}, {8, 255, 5e-324}, {8, 2, inf}, {8, 2, -inf}, {8, 2, nan}, {8, 2, -nan},
        {20, 3, 1.7976931348623157e308},
    };
    bytes code;
    for (const number& n : numbers) {
        const bytes line = record(OPCODE_STORE, {expr({double_const(n.width, n.decimals, n.value)}),
                                                 code_byte(CLAUSE_TO), name_item(0)});
        code.insert(code.end(), line.begin(), line.end());
    }
    const bytes tail = records({record(OPCODE_CLOSE, {code_byte(CLAUSE_DATABASES)}), record(OPCODE_RETURN)});
    code.insert(code.end(), tail.begin(), tail.end());
    fox_builder fox;
    fox.header(0).block(code, {"N"}).directory({});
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
