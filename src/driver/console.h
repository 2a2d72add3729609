// The console: where progress, messages and banners are printed.
#pragma once

#include <cstdio>
#include <string_view>

namespace keldrave {

// Stream the console texts go to; standard output unless a caller that runs
// the pipeline in-process points it elsewhere.
extern std::FILE* console;

// Prints a text as it stands.
void print(std::string_view text);

// Prints a message in the readers' form: nine blanks, "...", the text and
// three line breaks.
void print_message(std::string_view text);

void display_syntax();
void display_abort();

}  // namespace keldrave
