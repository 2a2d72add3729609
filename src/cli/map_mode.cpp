#include "cli/map_mode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/file_io.h"
#include "cli/platform/files.h"
#include "cli/relayed_output.h"
#include "run/work_pool.h"

namespace keldrave {

namespace {

namespace os = platform;

std::string joined(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && os::path_separators().find(path.back()) == std::string_view::npos) path += '/';
    path += name;
    return path;
}

// Adds the files of a folder beside a program, in the order of their
// names, unless the folder was listed already.
void list_folder(const std::string& folder, walked_files& listed) {
    if (!listed.folders.insert(folder).second) return;
    os::folder_listing listing = os::read_folder(folder.empty() ? std::string(".") : folder);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const os::folder_entry& a, const os::folder_entry& b) { return a.name < b.name; });
    for (const os::folder_entry& entry : listing.entries) {
        if (entry.kind == os::file_kind::regular || entry.kind == os::file_kind::link) {
            listed.paths.push_back(joined(folder, entry.name));
        }
    }
}

// The folder a program's path names, empty for the current one.
std::string_view folder_of_path(std::string_view path) {
    const std::size_t slash = path.find_last_of(os::path_separators());
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The files a map looks for the files used among: every file under the
// operands that are folders, in their order, as the batch walk found them,
// and those beside a program named by itself.
std::vector<std::string> run_files(walked_files walked, const std::vector<mapped_program>& programs) {
    for (const mapped_program& program : programs) list_folder(std::string(folder_of_path(program.file)), walked);
    return std::move(walked.paths);
}

// The first bytes of a file found, and its size; none for anything but a
// regular file (a pipe would wait for a writer) or one that cannot be read.
std::optional<file_head> read_file_head(const std::string& path, std::size_t at_most) {
    if (os::look_through(path).facts.kind != os::file_kind::regular) return std::nullopt;
    os::opened_file opened = os::open_to_read(path);
    if (!opened.reason.empty()) return std::nullopt;
    const std::optional<std::uint64_t> size = opened.file.size();
    if (!size) return std::nullopt;
    file_head head;
    head.size = *size;
    head.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(at_most, *size)));
    std::size_t filled = 0;
    while (filled < head.bytes.size()) {
        const os::read_result got = opened.file.read(std::span(head.bytes).subspan(filled));
        if (!got.reason.empty()) return std::nullopt;
        if (got.bytes == 0) break;
        filled += got.bytes;
    }
    head.bytes.resize(filled);
    return head;
}

}  // namespace

bool map_collector::finish(const command_line& line, work_pool& pool, const output_rules& rules, walked_files walked) {
    std::erase_if(programs_, [](const mapped_program& program) { return program.file.empty(); });
    std::vector<mapped_program> programs = std::move(programs_);
    application_files on_disk;
    on_disk.paths = run_files(std::move(walked), programs);
    on_disk.read_head = read_file_head;
    application_map map = map_application(std::move(programs), on_disk);
    map.page = line.page;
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
        std::string reason;  // why it was not, when the file told
    };
    std::array<map_file, 3> files{map_file{"keldrave-map.json", write_map_json, {}, false, {}},
                                  map_file{"keldrave-map.txt", write_map_report, {}, false, {}},
                                  map_file{"keldrave-map.dot", write_map_dot, {}, false, {}}};
    // Each file's text is made on one thread and written by another.
    const auto write_file = [&map, &rules](map_file& file) {
        file_output out(file.path, nullptr, rules);
        if (out.open() == open_refusal::none) {
            relayed_output relayed(out);
            file.written = file.write(map, relayed);
            file.written = relayed.close() && file.written;
        }
        file.written = out.finish() && file.written;
        file.reason = out.reason();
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
