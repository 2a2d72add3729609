// Decompiles, lists and salvages a compiled program with the installed
// library: consumer INPUT.fox OUTPUT.prg writes the source to OUTPUT.prg,
// the listing to OUTPUT.prg.list and the salvaged source to
// OUTPUT.prg.salvaged. Prints each run's status and the library's version;
// exits 0 when every run was complete and both sources start with their
// header comment.
#include <keldrave/keldrave.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: consumer INPUT.fox OUTPUT.prg\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << argv[1] << '\n';
        return 2;
    }
    const std::vector<unsigned char> compiled{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string output = argv[2];

    std::string source, console;
    const keldrave::options how{.input_name = "demo.fox", .output_name = "demo.prg", .date = 0};
    const keldrave::result r = keldrave::decompile(compiled, how, source, console);
    std::cout << "status " << r.status << '\n' << "version " << keldrave::version() << '\n';
    std::ofstream(output, std::ios::binary) << source;

    std::string listing;
    const keldrave::list_result listed = keldrave::list(compiled, listing);
    std::cout << "list status " << listed.status << '\n';
    std::ofstream(output + ".list", std::ios::binary) << listing;

    std::string salvaged, salvage_console;
    const keldrave::salvage_result s = keldrave::salvage(compiled, how, salvaged, salvage_console);
    std::cout << "salvage status " << s.status << '\n';
    std::ofstream(output + ".salvaged", std::ios::binary) << salvaged;

    if (r.status != keldrave::status_complete) {
        std::cerr << r.message << '\n';
        return 1;
    }
    if (listed.status != keldrave::status_complete || s.status != keldrave::status_complete) {
        std::cerr << "the listing or the salvage of a whole file failed: " << s.message << '\n';
        return 1;
    }
    if (source.rfind("*\n", 0) != 0 || salvaged.rfind("*\n", 0) != 0) {
        std::cerr << "a source does not start with its header comment\n";
        return 1;
    }
    return 0;
}
