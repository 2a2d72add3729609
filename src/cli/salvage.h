// Salvage: what a damaged compiled file still holds, recovered where the
// classic run stops.
#pragma once

#include <cstddef>
#include <string>

#include "cli/command_line.h"
#include "keldrave/keldrave.h"

namespace keldrave {

struct salvage_result {
    int status = status_failed;  // 0: the file was whole; 12: anything was lost, or nothing could be salvaged
    std::string message;         // the transcript's last message, trimmed of its blanks and dots
    std::size_t blocks_whole = 0;  // blocks decoded with all their code bytes and names
    std::size_t blocks_in_part = 0;  // blocks decoded without some of their code bytes or names
};

// Recovers the source of a compiled program that may be damaged.
//
// The blocks are found by walking the container from offset 34, each
// directly behind the previous names block; the walk takes the blocks the
// header counts, and whole blocks behind them while they end before the
// directory. The directory gives the procedures their names only where it
// lies behind the last block, describes exactly the blocks found and holds
// names that begin with a printable byte; otherwise block k becomes
// procedure_k and the transcript says so. A block cut by the end of the file
// has its complete records decoded (names that are lost come out as
// "?NAME?") and a comment line that says what is missing; the walk ends
// there, as it ends at a stored length of 0 or 1 and at a damaged names
// block. Bytes below 0x20 in a name are written as '?'.
//
// A whole file gives exactly the classic run's source, status 0. Anything
// lost gives status 12. A file whose header is not sound gives status 12
// and leaves `source` unopened.
salvage_result salvage(input& compiled, const options& how, output& source, output& console);

// Runs `keldrave --salvage INPUT OUTPUT`; returns the exit status.
int run_salvage(const command_line& line);

}  // namespace keldrave
