// The source text around the blocks' lines: the header comment in front of
// the main program, a PROCEDURE line in front of every other block and the
// end comment. The classic run and the salvage frame a source alike.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace keldrave {

// Appends the header comment: the output's name, the input's and the date.
void append_header_comment(std::string& out, std::string_view output_name, std::string_view input_name,
                           std::optional<std::time_t> date);

// Appends the line that opens a procedure's block.
void append_procedure_line(std::string& out, std::string_view procedure);

// The comment that ends the source.
std::string end_comment(std::string_view output_name);

}  // namespace keldrave
