/*
 * Builds the text framing a source; names go in unchanged, so a line break in one would end its
 * comment line.
 */
#include "run/source_framing.h"

#include "run/date_text.h"

namespace keldrave {

void append_header_comment(std::string& out, std::string_view output_name, std::string_view input_name,
                           std::optional<std::time_t> date) {
    out += "*\n";
    out += "*   ";
    out += output_name;
    out += "\n*   Formatted from ";
    out += input_name;
    out += " by Keldrave - ";
    out += date_text(date);
    // This "*" follows the date directly: any break between them comes from date_text().
    out += "*\n";
}

void append_procedure_line(std::string& out, std::string_view procedure) {
    out += "\n\nPROCEDURE ";
    out += procedure;
    out += "\n";
}

std::string end_comment(std::string_view output_name) { return "\n*   EOF " + std::string(output_name); }

}  // namespace keldrave
