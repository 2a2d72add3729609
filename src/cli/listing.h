// The listing of a compiled file: its container, every line record's bytes
// beside the line it decodes to, and the damage where it is met.
#pragma once

#include "cli/command_line.h"
#include "keldrave/keldrave.h"

namespace keldrave {

// Writes the listing of the compiled program to `listing` and returns the
// status that the classic run ends with on the same bytes (0 or 12).
//
// A line record's line starts with its offset in the file as six hex
// digits and a blank, then its bytes in hex, eight to a line, then the
// decoded line as the classic run writes it; the lines behind it start
// with blanks. Damage is marked on lines that start with "!! ", where it is
// met, and the listing goes on as far as the bytes allow. No other line
// starts with six hex digits and a blank.
int list(input& compiled, output& listing);

// Runs `keldrave --list FILE`; returns the exit status.
int run_list(const command_line& line);

}  // namespace keldrave
