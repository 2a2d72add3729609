// The command-line driver: checks the arguments, opens both files, runs the
// pass over every code block and reports progress and failure on the console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace keldrave {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 12;

// Index of the block being processed: 0 for the main program, k for the
// procedure of directory entry k - 1.
extern std::uint16_t current_procedure;

// The whole run for a command line; returns the exit status.
int run(int argc, char** argv);

// Reads the compiled program from `in` (standing at offset 0) and writes its
// source to `out`, with the module lines and the readers' messages on the
// console but no banner. Returns 0, or 12 once a reader has failed.
int decompile(std::FILE* in, std::FILE* out, std::string_view input_name, std::string_view output_name);

}  // namespace keldrave
