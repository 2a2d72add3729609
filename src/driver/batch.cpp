/*
 * Ignores its argument, prints one line to standard error and returns 12.
 */
#include "driver/batch.h"

#include <cstdio>

namespace keldrave {

int run_batch(const command_line&) {
    std::fputs("keldrave: batch mode is not built yet\n", stderr);
    return 12;
}

}  // namespace keldrave
