#include "cli/map_mode.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/file_io.h"

namespace keldrave {

namespace {

// Writes one map file under the same checks as a source: a compiled
// program of that name is never overwritten. `write` writes the text.
template <typename Write>
bool write_map_file(const std::string& folder, std::string_view name, Write write) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    file_output out(path, nullptr);
    bool written = out.open() == open_refusal::none && write(out);
    written = out.finish() && written;
    if (!written) std::fprintf(stderr, "Can not write map file %s\n", path.c_str());
    return written;
}


}  // namespace

bool map_collector::finish(const command_line& line) {
    std::vector<mapped_program> programs;
    for (mapped_program& program : programs_) {
        if (!program.file.empty()) programs.push_back(std::move(program));
    }
    const application_map map = map_application(std::move(programs));
    if (line.output_dir.empty()) {
        stream_output console(stdout);
        const bool written = write_map_report(map, console);
        return console.finish() && written;
    }
    std::error_code error;
    std::filesystem::create_directories(line.output_dir, error);
    // The three files are made side by side: the JSON takes longest.
    bool json_written = false;
    bool dot_written = false;
    std::thread json([&] {
        json_written = write_map_file(line.output_dir, "keldrave-map.json",
                                      [&](output& out) { return write_map_json(map, out); });
    });
    std::thread dot([&] {
        dot_written = write_map_file(line.output_dir, "keldrave-map.dot",
                                     [&](output& out) { return write_map_dot(map, out); });
    });
    const bool written = write_map_file(line.output_dir, "keldrave-map.txt",
                                        [&](output& out) { return write_map_report(map, out); });
    json.join();
    dot.join();
    return written && json_written && dot_written;
}

}  // namespace keldrave
