/*
 * Hands the process's arguments on unchanged; the result becomes the exit status.
 */
#include "cli/command.h"

int main(int argc, char** argv) { return keldrave::run(argc, argv); }
