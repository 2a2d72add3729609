/*
 * Answers a salvage request with one stderr line and status 12.
 */
#include "driver/salvage.h"

#include <cstdio>

namespace keldrave {

int run_salvage(const command_line&) {
    std::fputs("keldrave: --salvage is not built yet\n", stderr);
    return 12;
}

}  // namespace keldrave
