/*
 * Turns the arguments into one command_line holding the mode, operands and option values, and
 * derives worker counts from the requested number. The parser makes a single pass that collects
 * operands and sets flags in whatever order they come, and picks the mode only afterwards, from
 * the flags and the operand count together. Help and version end the pass at once, as does an
 * option that is unknown or has a bad value, which leaves a complaint for the usage text.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "cli/platform/process.h"
#include "run/shown_path.h"

namespace keldrave {

namespace {

// A count of worker threads: a whole number from 1 up.
std::optional<unsigned> parse_jobs(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Checking end rejects trailing text such as "4x", which from_chars would read as 4. Zero is
    // refused because a jobs value of 0 stands for no request in the worker counts.
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) return std::nullopt;
    return value;
}

// An option that takes a value, given as "-x VALUE", "--long VALUE",
// "-xVALUE" or "--long=VALUE": the option as typed and the value, or
// nothing when `arg` is not this option.
struct valued {
    std::string_view option;
    std::optional<std::string_view> value;  // absent: none followed
};

// Tries one option against args[i]. Only the separate form moves i on, to the value it consumed,
// so the caller's loop does not read that value as an argument of its own. The next argument is
// taken as it is, even when it starts with a dash.
std::optional<valued> match_valued(std::span<const char* const> args, std::size_t& i, std::string_view short_name,
                                   std::string_view long_name) {
    const std::string_view arg = args[i];
    if (arg == short_name || arg == long_name) {
        if (i + 1 >= args.size()) return valued{arg, std::nullopt};
        return valued{arg, std::string_view(args[++i])};
    }
    // "--jobs=4" has '=' at index 6 and yields "4"; "--jobs=" yields an empty value, which counts
    // as present and is left to the caller to judge.
    if (arg.size() > long_name.size() && arg.starts_with(long_name) && arg[long_name.size()] == '=') {
        return valued{long_name, arg.substr(long_name.size() + 1)};
    }
    // "-j4" yields "4", while "-j=4" yields "=4", which parse_jobs then refuses.
    if (arg.size() > short_name.size() && arg.starts_with(short_name) && !arg.starts_with("--")) {
        return valued{short_name, arg.substr(short_name.size())};
    }
    return std::nullopt;
}

// A code page by its number.
std::optional<code_page> parse_code_page(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return code_page_numbered(value);
}

std::string missing_value(std::string_view option, std::string_view wanted) {
    return "Missing value for " + shown_path(option) + " (" + std::string(wanted) + ")";
}

std::string bad_value(std::string_view option, std::string_view value, std::string_view wanted) {
    return "Bad value for " + shown_path(option) + ": " + shown_path(value) + " (" + std::string(wanted) + ")";
}

}  // namespace

// With 16 processors, no request gives 8, a request for 12 gives 12 and one for 32 gives 16: the
// cap of 8 binds only the default.
unsigned worker_count(unsigned requested) {
    const unsigned processors = platform::available_processors();
    if (requested > 0) return std::min(requested, processors);
    return std::min(processors, 8u);
}

// The default is not capped at 8 here: 16 processors give 16.
unsigned batch_worker_count(unsigned requested) {
    const unsigned processors = platform::available_processors();
    return requested > 0 ? std::min(requested, processors) : processors;
}

command_line parse_command_line(std::span<const char* const> args) {
    command_line line;
    bool list = false;
    bool batch = false;
    bool operands_only = false;
    const auto unusable = [&line](std::string complaint) {
        line.complaint = std::move(complaint);
        line.mode = mode::usage;
        return line;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The length test comes before arg[0] is read, so an empty argument is an operand too.
        // After "--" everything lands here, a second "--" included.
        if (operands_only || arg.size() < 2 || arg[0] != '-') {  // an operand, "-" included
            line.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            operands_only = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            // The rest of the line goes unread, so a bad option after --help does not matter,
            // though one before it has already ended the parse.
            line.mode = mode::help;
            return line;
        }
        if (arg == "--version" || arg == "-V") {
            line.mode = mode::version;
            return line;
        }
        if (const std::optional<valued> jobs = match_valued(args, i, "-j", "--jobs")) {
            constexpr std::string_view WANTED = "a whole number from 1 up";
            if (!jobs->value) return unusable(missing_value(jobs->option, WANTED));
            const std::optional<unsigned> n = parse_jobs(*jobs->value);
            if (!n) return unusable(bad_value(jobs->option, *jobs->value, WANTED));
            line.jobs = *n;
        } else if (const std::optional<valued> folder = match_valued(args, i, "-o", "--output-dir")) {
            constexpr std::string_view WANTED = "a folder";
            if (!folder->value) return unusable(missing_value(folder->option, WANTED));
            if (folder->value->empty()) return unusable(bad_value(folder->option, "''", WANTED));
            line.output_dir = *folder->value;
            batch = true;
        } else if (const std::optional<valued> page = match_valued(args, i, "-C", "--code-page")) {
            const std::string wanted = "one of " + known_code_page_numbers();
            if (!page->value) return unusable(missing_value(page->option, wanted));
            line.page = parse_code_page(*page->value);
            if (!line.page) return unusable(bad_value(page->option, *page->value, wanted));
        } else if (arg == "--crlf") {
            line.crlf = true;
        } else if (arg == "--transcript") {
            line.transcript = true;
        } else if (arg == "-q" || arg == "--quiet") {
            line.quiet = true;
        } else if (arg == "-n" || arg == "--no-clobber") {
            line.no_clobber = true;
        } else if (arg == "--map") {
            line.map = true;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--salvage") {
            line.salvage = true;
        } else {
            return unusable("Unknown option: " + shown_path(arg));
        }
    }
    const std::size_t n = line.operands.size();
    const bool batch_only = line.transcript || line.quiet || line.no_clobber;
    // CR LF is for sources: a listing and the map's report alone write none.
    const bool no_sources = list || (line.map && !batch);
    // Combinations that contradict each other leave the complaint empty, so usage prints only the
    // syntax. "--map --crlf a" stops here, while adding "-o out" passes because sources are then
    // written.
    if ((list && (line.salvage || batch || batch_only)) || (line.map && (list || line.salvage)) ||
        (line.crlf && no_sources)) {
        line.mode = mode::usage;
    } else if (line.map && !batch) {
        line.mode = n >= 1 && !batch_only ? mode::map : mode::usage;
    } else if (list) {
        line.mode = n == 1 ? mode::list : mode::usage;
    } else if (batch) {
        // Either --map or --salvage may be set along with -o; the mode stays batch and the flag
        // travels in the line.
        line.mode = n >= 1 ? mode::batch : mode::usage;
    } else if (batch_only) {
        line.mode = mode::usage;
    } else if (line.salvage) {
        line.mode = n == 2 ? mode::salvage : mode::usage;
    } else {
        line.mode = n == 2 ? mode::classic : mode::usage;
    }
    return line;
}

}  // namespace keldrave
