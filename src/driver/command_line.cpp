/*
 * Turns the argument list into a command_line with one index shared by two loops: options are read
 * up to the first operand or just past "--", then the rest become operands, and exactly two of
 * them select classic mode. Help, version and an unknown option return at once, before operands
 * are gathered.
 */
#include "driver/command_line.h"

#include <charconv>
#include <span>

namespace keldrave {

namespace {

// A count of worker threads: a whole number from 1 up.
bool parse_jobs(std::string_view text, unsigned& jobs) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text, so "4x" fails although from_chars reads the 4; on
    // failure jobs keeps its old value.
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) return false;
    jobs = value;
    return true;
}

}  // namespace

command_line parse_command_line(std::span<const char* const> args) {
    command_line line;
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
            // A missing or bad count falls through to the unknown-option return, which records
            // "-j" or "--jobs" rather than the count.
            if (i + 1 < args.size() && parse_jobs(args[i + 1], line.jobs)) {
                ++i;
                continue;
            }
        } else if (arg.starts_with("--jobs=")) {
            if (parse_jobs(arg.substr(7), line.jobs)) continue;
        } else if (arg.starts_with("-j") && parse_jobs(arg.substr(2), line.jobs)) {
            continue;
        }
        line.unknown_option = arg;
        line.mode = mode::usage;
        return line;
    }
    for (; i < args.size(); ++i) line.operands.emplace_back(args[i]);
    line.mode = line.operands.size() == 2 ? mode::classic : mode::usage;
    return line;
}

}  // namespace keldrave
