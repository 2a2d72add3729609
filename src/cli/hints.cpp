#include "cli/hints.h"

#include <cstdio>

#include "cli/platform/files.h"
#include "run/shown_path.h"

namespace keldrave {

namespace {

void print_hint(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool is_folder(std::string_view path) {
    return platform::look_through(std::string(path)).facts.kind == platform::file_kind::directory;
}

std::string folder_hint(std::string_view folder) {
    const std::string shown = shown_path(folder);
    return "keldrave: " + shown + " is a folder; to decode every program under it: keldrave -o OUTDIR " + shown + "\n";
}

}  // namespace

void hint_single_operand(const command_line& line) {
    if (line.operands.size() != 1 || !line.complaint.empty()) return;
    const std::string& operand = line.operands.front();
    print_hint(is_folder(operand) ? folder_hint(operand) : "Try 'keldrave --help'.\n");
}

bool hint_folder_input(std::string_view input) {
    if (input == "-" || !is_folder(input)) return false;
    print_hint(folder_hint(input));
    return true;
}

bool salvage_recovers(failure why) { return why == failure::unexpected_end || why == failure::shorter_than_directory; }

std::string salvage_hint(std::string_view input, std::string_view output) {
    return "try: keldrave --salvage " + shown_path(input) + " " + shown_path(output);
}

std::string batch_salvage_hint(std::string_view output_dir, std::string_view input) {
    return "try: keldrave --salvage -o " + shown_path(output_dir) + " " + shown_path(input);
}

}  // namespace keldrave
