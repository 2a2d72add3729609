/*
 * Writes the fixed console texts through print() and keeps no state, so the order of calls alone
 * sets the order on the console; display_opening() joins the title and the names.
 */
#include "run/transcript.h"

namespace keldrave {

void display_title(output& console) {
    print(console, "\n");
    print(console, "         F O X B A S E   D E C O M P I L E R \n\n");
    print(console, "         ___________________________________ \n\n");
}

// Control characters in the names reach the console unless shown_path() has replaced them
// beforehand.
void display_names(output& console, std::string_view input_name, std::string_view output_name) {
    print(console, "\n");
    print(console, "         Input  : ");
    print(console, input_name);
    print(console, "\n\n");
    print(console, "         Output : ");
    print(console, output_name);
    print(console, "\n");
}

void display_syntax(output& console) {
    // This text ends without a line break; the next one brings it, so the two belong together.
    print(console, "\n\n         The command line syntax is:");
    print(console, "\n\n         keldrave <input.fox> <output.prg> \n \n \n");
}

void display_abort(output& console) {
    print(console, "         K E L D R A V E  execution terminated\n\n");
    print(console, "         ___________________________________ \n\n\n");
}

void display_complete(output& console) {
    print(console, "\n");
    print(console, "\n         K E L D R A V E  execution complete \n\n");
    print(console, "         ___________________________________ \n\n");
}

void display_opening(output& console, const options& how) {
    display_title(console);
    display_names(console, how.input_name, how.output_name);
}

}  // namespace keldrave
