// The command line: the mode, its options and its operands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/code_page.h"

namespace keldrave {

enum class mode : std::uint8_t {
    classic,  // INPUT OUTPUT
    batch,    // -o OUTDIR PATH..., with --map the application map too
    map,      // --map PATH...: the application map's report alone
    list,     // --list FILE
    salvage,  // --salvage INPUT OUTPUT
    help,     // --help, -h
    version,  // --version, -V
    usage,    // anything else: the usage text, status 12
};

struct command_line {
    keldrave::mode mode = mode::usage;
    std::vector<std::string> operands;
    std::string complaint;          // the line that names what made the command line unusable, if anything did
    unsigned jobs = 0;              // -j N; 0: the default
    std::string output_dir;         // -o OUTDIR
    bool transcript = false;        // --transcript: each file's transcript beside its output
    bool salvage = false;           // --salvage; with -o, every file is salvaged
    bool quiet = false;             // -q: batch lines only for failures and warnings
    bool no_clobber = false;        // -n: an existing output is left alone
    bool map = false;               // --map: the application map of the files
    std::optional<code_page> page;  // -C N: the programs' code page, their text written as UTF-8
    bool crlf = false;              // --crlf: CR LF line ends in the sources
};

// Worker threads for the blocks of one file for `requested` (0: the
// default, the processors this process may run on, at most 8), never more
// than the processors.
unsigned worker_count(unsigned requested);

// Worker threads for the files of a batch: `requested` (0: the processors
// this process may run on), never more than the processors.
unsigned batch_worker_count(unsigned requested);

// Reads the arguments behind the program name. Options may come before or
// after the operands; "--" ends them, and a lone "-" is an operand.
command_line parse_command_line(std::span<const char* const> args);

}  // namespace keldrave
