// A small application for the application map, built from readable parts:
// a menu that sets a procedure file and calls its procedures, two programs,
// a user function, a missing program, calls through macro lines and a
// program that fails half way.
#pragma once

#include <filesystem>

namespace keldrave::test {

// Writes the application's compiled files into `folder` (made if missing):
// MENU.FOX, FUNCOES.FOX, ADD.FOX, Listar.Fox, PRINT.FOX and OLD.FOX.
void write_map_application(const std::filesystem::path& folder);

}  // namespace keldrave::test
