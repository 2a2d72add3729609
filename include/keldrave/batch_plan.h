// The batch run's plan: in which order its inputs go, the name each one's
// source is written under, and which of them would write over another's.
// It is a rule of names alone, with no file system behind it, so the
// command (which walks the folders) and the page (which is handed names)
// give one application the same outputs.
//
//     std::vector<keldrave::batch_input> inputs{{"in/MENU.FOX", "MENU.FOX"}, {"in/menu.fox", "menu.fox"}};
//     keldrave::batch_plan plan = keldrave::plan_batch(inputs);
//     // plan.files[0].output == "MENU.PRG"; plan.files[1].output == "menu~2.prg",
//     // plan.files[1].same_name_as == "in/MENU.FOX"
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keldrave {

// One input of a batch run: a compiled file, or a folder that is a line of
// its own (one whose files could not be listed) and writes nothing.
struct batch_input {
    std::string path;         // the input as the run names it, as its batch line shows it
    std::string place;        // where it goes below the output folder, with its folders, '/' between
                              // them: "sub/MENU.FOX" for "in/sub/MENU.FOX" found under "in"
    std::size_t operand = 0;  // the operand it was found under: operands keep their order
    bool folder = false;
};

// One line of the batch run.
struct planned_output {
    std::size_t input = 0;     // its place among the inputs
    std::string output;        // the source's place below the output folder ("sub/MENU.PRG",
                               // "sub/MENU~2.PRG"); empty for a folder
    std::string same_name_as;  // when its first name is another's: the path of the input (a file,
                               // or a folder whose outputs go below that name) that keeps it
};

struct batch_plan {
    std::vector<planned_output> files;  // in the order of their batch lines
};

// The plan of a batch run over `inputs`. The lines go in the order of the
// operands, and under one operand in the order of their places, folder by
// folder, each folder's names in byte order, a folder's inputs where its
// name comes. Two outputs collide when they would be one name on Windows:
// letter case folded for every letter, and a file against a folder that
// other outputs go into. The first keeps its name (a folder always does);
// each later one becomes NAME~2.PRG, NAME~3.PRG, ... with the first name
// that no output has.
batch_plan plan_batch(std::span<const batch_input> inputs);

// The source's name for a compiled file's: the extension replaced by .PRG
// when it is written in capitals (no small letter, at least one capital),
// else by .prg; a name without an extension gains .prg.
std::string source_file_name(std::string_view compiled_name);

// A file or folder name folded as Windows compares names: full Unicode
// simple case folding of a UTF-8 name; a name that is not UTF-8 is read
// in code page 437 and folded the same way.
std::string folded_name(std::string_view name);

// How one file of a batch run ended, as its line tells it.
enum class batch_outcome : std::uint8_t { complete, warning, failed, skipped };

// The file's line of the batch run: its outcome's word padded to one
// width, the input path as shown, two spaces, the detail, a line break.
// The path comes as it is shown: with a line break in a name made visible,
// so that no name forges a line of the report.
//
//     batch_line(batch_outcome::failed, "in/A.FOX", "Bad header")
//     // == "failed   in/A.FOX  Bad header\n"
std::string batch_line(batch_outcome how, std::string_view shown_input, std::string_view detail);

// The detail of a file decoded whole: how many blocks, code bytes and
// names it holds ("3 blocks, 320 bytes, 6 names").
std::string counts_detail(std::size_t blocks, std::uint64_t code_bytes, std::uint64_t names);

// The detail of a file whose source's first name was another's: the path
// of the input that keeps it and the name it was written under, as shown.
std::string same_name_detail(std::string_view shown_keeper, std::string_view shown_output);

// The run's closing line, line break included: how many files there were
// and how each ended, and the seconds it took to two places. Skipped files
// are named only when there are some.
std::string batch_summary(std::size_t total, std::size_t complete, std::size_t warnings, std::size_t failed,
                          std::size_t skipped, double seconds);

}  // namespace keldrave
