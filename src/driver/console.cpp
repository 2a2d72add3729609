/*
 * Sends the console's fixed texts through one shared stream pointer, so reassigning it redirects
 * all later output from these functions.
 */
#include "driver/console.h"

namespace keldrave {

std::FILE* console = stdout;

// The length is passed along, so the text needs no terminating null.
void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), console); }

void print_message(std::string_view text) {
    print("         ...");
    print(text);
    print("\n\n\n");
}

void display_syntax() {
    print("\n\n         The command line syntax is:");
    print("\n\n         keldrave <input.fox> <output.prg> \n \n \n");
}

void display_abort() {
    print("         K E L D R A V E  execution terminated\n\n");
    print("         ___________________________________ \n\n\n");
}

}  // namespace keldrave
