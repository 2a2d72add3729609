#include "cli/map_mode.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/file_io.h"
#include "run/work_pool.h"

namespace keldrave {

bool map_collector::finish(const command_line& line, work_pool& pool, const output_rules& rules) {
    std::vector<mapped_program> programs;
    programs.reserve(programs_.size());
    for (mapped_program& program : programs_) {
        if (!program.file.empty()) programs.push_back(std::move(program));
    }
    const application_map map = map_application(std::move(programs));
    if (line.output_dir.empty()) {
        stream_output console(stdout);
        const bool printed = write_map_report(map, console);
        return console.finish() && printed;
    }
    // OUTDIR was made and checked by the batch run before any file; a
    // compiled program of a map file's name is never overwritten. The three
    // files are written side by side, each by one thread.
    using writer = bool (*)(const application_map&, output&);
    struct map_file {
        std::string_view name;
        writer write;
        std::string path;
        bool written = false;
        std::string reason;  // why it was not written, when the file says
    };
    std::array<map_file, 3> files{map_file{"keldrave-map.json", write_map_json, {}, false, {}},
                                  map_file{"keldrave-map.txt", write_map_report, {}, false, {}},
                                  map_file{"keldrave-map.dot", write_map_dot, {}, false, {}}};
    const auto write_file = [&map, &rules](map_file& file) {
        file_output out(file.path, nullptr, rules);
        file.written = out.open() == open_refusal::none && file.write(map, out);
        file.written = out.finish() && file.written;
        if (!file.written) file.reason = out.reason();
    };
    for (map_file& file : files) {
        file.path = line.output_dir;
        if (!file.path.empty() && file.path.back() != '/') file.path += '/';
        file.path += file.name;
    }
    pool.submit([&] { write_file(files[0]); });
    pool.submit([&] { write_file(files[2]); });
    write_file(files[1]);
    pool.wait();
    bool all_written = true;
    for (const map_file& file : files) {
        if (!file.written) report_file_error(file.path, file.reason.empty() ? "Can not write map file" : file.reason);
        all_written = all_written && file.written;
    }
    return all_written;
}

}  // namespace keldrave
