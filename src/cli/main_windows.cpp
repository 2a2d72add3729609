// The command's entry on Windows: the command line arrives in UTF-16 and
// is handed on in UTF-8, the encoding of every name inside the command.
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/platform/console_session_windows.h"
#include "cli/platform/wide_text_windows.h"

int wmain(int argc, wchar_t** argv) {
    const keldrave::windows::console_session console;
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) arguments.push_back(keldrave::windows::utf8_text(argv[i]));
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return keldrave::run(argc, pointers.data());
}
