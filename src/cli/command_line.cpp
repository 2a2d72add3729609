#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <sched.h>
#include <thread>
#include <span>

namespace keldrave {

namespace {

// A count of worker threads: a whole number from 1 up.
bool parse_jobs(std::string_view text, unsigned& jobs) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) return false;
    jobs = value;
    return true;
}

}  // namespace

unsigned available_processors() {
    // The processors this process may run on, which a container or taskset
    // may hold below the machine's count.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    unsigned cores = std::thread::hardware_concurrency();
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    return std::max(cores, 1u);
}

unsigned worker_count(unsigned requested) {
    if (requested > 0) return requested;
    return std::min(available_processors(), 8u);
}

command_line parse_command_line(std::span<const char* const> args) {
    command_line line;
    bool list = false;
    bool salvage = false;
    bool batch = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;  // an operand, "-" included
        if (arg == "--help" || arg == "-h") {
            line.mode = mode::help;
            return line;
        }
        if (arg == "--version" || arg == "-V") {
            line.mode = mode::version;
            return line;
        }
        if (arg == "-j" || arg == "--jobs") {
            if (i + 1 < args.size() && parse_jobs(args[i + 1], line.jobs)) {
                ++i;
                continue;
            }
        } else if (arg.starts_with("--jobs=")) {
            if (parse_jobs(arg.substr(7), line.jobs)) continue;
        } else if (arg.starts_with("-j") && parse_jobs(arg.substr(2), line.jobs)) {
            continue;
        } else if (arg == "-o" || arg == "--output-dir") {
            if (i + 1 < args.size() && *args[i + 1] != '\0') {
                line.output_dir = args[++i];
                batch = true;
                continue;
            }
        } else if (arg.starts_with("--output-dir=") && arg.size() > 13) {
            line.output_dir = arg.substr(13);
            batch = true;
            continue;
        } else if (arg == "--transcript") {
            line.transcript = true;
            continue;
        } else if (arg == "--map") {
            line.map = true;
            continue;
        } else if (arg == "--list") {
            list = true;
            continue;
        } else if (arg == "--salvage") {
            salvage = true;
            continue;
        }
        line.unknown_option = arg;
        line.mode = mode::usage;
        return line;
    }
    for (; i < args.size(); ++i) line.operands.emplace_back(args[i]);
    const std::size_t n = line.operands.size();
    if (static_cast<int>(list) + static_cast<int>(salvage) + static_cast<int>(batch) > 1 ||
        (line.map && (list || salvage))) {
        line.mode = mode::usage;
    } else if (line.map && !batch) {
        line.mode = n >= 1 && !line.transcript ? mode::map : mode::usage;
    } else if (list) {
        line.mode = n == 1 ? mode::list : mode::usage;
    } else if (salvage) {
        line.mode = n == 2 ? mode::salvage : mode::usage;
    } else if (batch) {
        line.mode = n >= 1 ? mode::batch : mode::usage;
    } else {
        line.mode = n == 2 && !line.transcript ? mode::classic : mode::usage;
    }
    return line;
}

}  // namespace keldrave
