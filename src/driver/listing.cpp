/*
 * Answers a listing request with one stderr line and status 12.
 */
#include "driver/listing.h"

#include <cstdio>

namespace keldrave {

int run_list(const command_line&) {
    std::fputs("keldrave: --list is not built yet\n", stderr);
    return 12;
}

}  // namespace keldrave
