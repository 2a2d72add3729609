// What the command suggests on standard error when a first try leads
// nowhere: the mode that would have done it. The transcript and the exit
// status stay as they are; the hints are lines of their own.
#pragma once

#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "keldrave/keldrave.h"

namespace keldrave {

// For a command line that is a usage error with one operand: a folder gets
// the batch run that decodes it, anything else the pointer to --help.
void hint_single_operand(const command_line& line);

// For an input that could not be opened: when it is a folder, the batch
// run that decodes it, and true; false for any other input.
bool hint_folder_input(std::string_view input);

// Whether the salvage recovers what a failed decode of this kind stops at:
// the blocks in front of the end of a cut file, or of a directory that
// does not fit.
bool salvage_recovers(failure why);

// The command that salvages a file whose decode failed with a failure that
// salvage_recovers into the output it was decoded to: "try: keldrave
// --salvage INPUT OUTPUT", or in batch mode "try: keldrave --salvage -o
// FOLDER INPUT" with the output's folder.
std::string salvage_hint(std::string_view input, std::string_view output);
std::string batch_salvage_hint(std::string_view output_dir, std::string_view input);

}  // namespace keldrave
