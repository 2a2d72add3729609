// Decompiles a compiled program with the installed library and writes the
// source to a file: consumer INPUT.fox OUTPUT.prg. Prints the run's status
// and the library's version; exits 0 when the run was complete and the
// source starts with its header comment.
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

    std::string source, console;
    const keldrave::options how{.input_name = "demo.fox", .output_name = "demo.prg", .date = 0};
    const keldrave::result r = keldrave::decompile(compiled, how, source, console);
    std::cout << "status " << r.status << '\n' << "version " << keldrave::version() << '\n';

    std::ofstream(argv[2], std::ios::binary) << source;
    if (r.status != keldrave::status_complete) {
        std::cerr << r.message << '\n';
        return 1;
    }
    if (source.rfind("*\n", 0) != 0) {
        std::cerr << "the source does not start with its header comment\n";
        return 1;
    }
    return 0;
}
