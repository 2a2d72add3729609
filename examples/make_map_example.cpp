// Writes the small application whose map docs/map.md shows into the folder
// given (default: app).
#include <cstdio>

#include "support/map_application.h"

int main(int argc, char** argv) {
    const char* folder = argc > 1 ? argv[1] : "app";
    keldrave::test::write_map_application(folder);
    std::printf("wrote the application into %s\n", folder);
    return 0;
}
