/*
 * Runs the mode that the parsed command line names and turns its outcome into the exit status.
 * run() parses first, then prints the help or version text itself, hands batch and map work to
 * run_batch, or calls a local function for a single file. The classic and salvage runs share one
 * bundle of screen, files and options built from the two operands; the console is finished before
 * file errors and hints are reported. A line that fits no mode ends in the syntax text and a
 * failing status.
 */
#include "cli/command.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "run/date_text.h"
#include "cli/file_io.h"
#include "cli/hints.h"
#include "cli/platform/console.h"
#include "cli/platform/process.h"
#include "run/transcript.h"
#include "keldrave/keldrave.h"

namespace keldrave {

namespace {

// Restates by hand what the parser accepts and what worker_count chooses, such as its default of
// at most 8 threads, so a change to either needs a change here too.
constexpr std::string_view HELP =
    "keldrave turns compiled FoxBASE programs (.fox) back into FoxBASE source.\n"
    "\n"
    "Usage:\n"
    "  keldrave [-j N] [-C N] [--crlf] INPUT OUTPUT\n"
    "                                    decompile INPUT into OUTPUT\n"
    "  keldrave [-j N] [-q] [-n] [--transcript] [--salvage] [-C N] [--crlf]\n"
    "           -o OUTDIR PATH...\n"
    "                                    decompile every .fox file under each PATH\n"
    "  keldrave [-j N] [-o OUTDIR] --map PATH...\n"
    "                                    the application map: calls, files, missing\n"
    "                                    programs (without -o: the report alone)\n"
    "  keldrave --list FILE              list FILE record by record, marking damage\n"
    "  keldrave --salvage INPUT OUTPUT   recover what a damaged INPUT still holds\n"
    "  keldrave --help                   show this text\n"
    "  keldrave --version                show the version\n"
    "\n"
    "Options (before or after the operands):\n"
    "  -j, --jobs N     N worker threads (1 up, at most the processors); the output\n"
    "                   is the same for any N. One file: its blocks side by side\n"
    "                   (default: the processors this process may use, at most 8).\n"
    "                   With -o: N files side by side (default: the processors)\n"
    "  -o, --output-dir OUTDIR\n"
    "                   batch mode: each file under PATH becomes\n"
    "                   OUTDIR/FOLDER/NAME.prg (.PRG for an upper-case extension),\n"
    "                   one console line per file\n"
    "  --transcript     with -o: write each file's transcript beside it as NAME.log\n"
    "  -q, --quiet      with -o: show only failures, warnings and the summary\n"
    "  -n, --no-clobber\n"
    "                   with -o: leave an existing output alone, reported as skipped\n"
    "  --map            the application map; with -o: keldrave-map.json, .txt and\n"
    "                   .dot in OUTDIR beside the sources\n"
    "  --list           write a listing of FILE on standard output\n"
    "  --salvage        recover into OUTPUT what is left of a damaged INPUT;\n"
    "                   with -o, salvage every file\n"
    "  -C, --code-page N\n"
    "                   read the programs' text in DOS or Windows code page N and\n"
    "                   write it as UTF-8 (file names are kept as given); N is\n"
    "                   437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 1250,\n"
    "                   1251 or 1252. Without it the program's bytes are kept\n"
    "  --crlf           end the lines of the sources with CR LF\n"
    "  -h, --help       show this text and exit\n"
    "  -V, --version    show the version and exit\n"
    "  --               end of the options: what follows is an operand\n"
    "\n"
    "INPUT \"-\" reads standard input (a pipe included); OUTPUT \"-\" writes the source\n"
    "to standard output and the console transcript to standard error.\n"
    "An output is written to a new file beside it and renamed onto its name when\n"
    "the run ends, so an interrupted run leaves the old file whole. An existing\n"
    "OUTPUT that is a compiled program is never overwritten; nothing is created\n"
    "unless INPUT's header and procedure directory are sound (with --salvage:\n"
    "unless its header is).\n"
    "\n"
    "Exit status: 0 after a complete run (with -o: no file failed; with --salvage:\n"
    "nothing lost), 12 after any failure.\n";

// Clearing the screen only means something on a terminal that knows how.
void clear_screen(std::FILE* console) {
    if (!platform::can_clear_screen(console)) return;
    // The cursor goes home first because erasing the screen does not move it; without that the
    // next text would start wherever the cursor stood.
    std::fputs("\x1b[H\x1b[2J", console);
}

// Prints the title, the parser's complaint if there is one, and the syntax, and returns the
// failing status. The complaint is empty when the options were each valid but did not fit
// together, or the operand count was wrong; the pointer to --help is then left out as well.
int usage(output& console, const command_line& line) {
    display_title(console);
    print(console, "\n\n");
    if (!line.complaint.empty()) {
        print(console, "         ");
        print(console, line.complaint);
        print(console, "\n");
    }
    print(console, "         Specify both an input file and an output file.\n");
    display_syntax(console);
    display_abort(console);
    if (!line.complaint.empty()) print(console, "Try 'keldrave --help'.\n");
    return status_failed;
}

// The files of a mode with an INPUT and an OUTPUT operand, and the names
// and date the run is given. With the source on standard output, the
// transcript goes beside it, to standard error.
struct two_files {
    // Needs two operands, which the parser ensures by choosing classic and salvage only when it
    // counted exactly two. how.jobs is not set here: classic fills it in itself.
    explicit two_files(const command_line& line)
        : screen(line.operands[1] == "-" ? stderr : stdout),
          console(screen),
          in(line.operands[0]),
          out(line.operands[1], &in) {
        how.input_name = line.operands[0];
        how.output_name = line.operands[1];
        how.date = source_date_epoch();
        how.page = line.page;
        how.crlf = line.crlf;
    }

    // Members are initialised in this order whatever the constructor lists: console reads screen,
    // and out is given the address of in, so each must stay below what it uses.
    std::FILE* screen;
    stream_output console;
    file_input in;
    file_output out;
    options how;
};

int classic(const command_line& line) {
    two_files files(line);
    clear_screen(files.screen);
    files.how.jobs = worker_count(line.jobs);
    const result r = decompile(files.in, files.how, files.out, files.console);
    files.console.finish();
    // The folder hint is tried only after the input has failed. When it applies it replaces the
    // input's error, and an error on the output is still reported; otherwise both files go through
    // report_file_errors.
    if (!files.in.reason().empty() && hint_folder_input(line.operands[0])) {
        // The hint says what the input is, and what to run instead.
        if (!files.out.reason().empty()) report_file_error(line.operands[1], files.out.reason());
    } else {
        report_file_errors(line.operands[0], files.in, line.operands[1], files.out);
    }
    // For the failures that salvage_recovers picks out, the message is followed by a hint built
    // from the same two operands.
    if (salvage_recovers(r.failure)) {
        report_file_error(line.operands[0],
                          std::string(r.message) + "; " + salvage_hint(line.operands[0], line.operands[1]));
    }
    return r.status;
}

// `keldrave --list FILE`: the listing on standard output.
int list_file(const command_line& line) {
    file_input in(line.operands[0]);
    stream_output out(stdout);
    const int status = list(in, out, line.page).status;
    if (!in.reason().empty()) report_file_error(line.operands[0], in.reason());
    return status;
}

// `keldrave --salvage INPUT OUTPUT`: the classic run's files, the screen
// left as it is.
int salvage_file(const command_line& line) {
    two_files files(line);
    const salvage_result r = salvage(files.in, files.how, files.out, files.console);
    files.console.finish();
    report_file_errors(line.operands[0], files.in, line.operands[1], files.out);
    return r.status;
}

}  // namespace

int run(int argc, char** argv) {
    // Drops the program name. With argc 3 the span starts at argv + 1 and holds 2 entries; with
    // argc 0 it starts at argv itself and is empty.
    const std::span<const char* const> args(argv + (argc > 0 ? 1 : 0),
                                            static_cast<std::size_t>(argc > 1 ? argc - 1 : 0));
    const command_line line = parse_command_line(args);
    platform::prepare_for_stops();
    stream_output console(stdout);
    switch (line.mode) {
        // A failed write must show in the exit status, so the status hangs on finish() and not on
        // print.
        case mode::help: print(console, HELP); return console.finish() ? status_complete : status_failed;
        case mode::version:
            print(console, "keldrave ");
            print(console, version());
            print(console, "\n");
            return console.finish() ? status_complete : status_failed;
        case mode::classic: return classic(line);
        case mode::batch:
        case mode::map: return run_batch(line);
        case mode::list: return list_file(line);
        case mode::salvage: return salvage_file(line);
        case mode::usage: break;
    }
    // Only mode::usage gets here, as the other cases return. The clearing goes straight to stdout,
    // so it must come before the console prints anything to the same stream.
    clear_screen(stdout);
    const int status = usage(console, line);
    console.finish();
    hint_single_operand(line);
    return status;
}

}  // namespace keldrave
