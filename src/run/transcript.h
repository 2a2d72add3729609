// The console transcript's fixed parts: the banners, the file names and the
// usage text.
#pragma once

#include <string_view>

#include "keldrave/keldrave.h"

namespace keldrave {

// Prints a text as it stands.
inline void print(output& console, std::string_view text) { console.write(text); }

// The title banner that every run begins with.
void display_title(output& console);

// "Input  : ..." and "Output : ..." with the names as given.
void display_names(output& console, std::string_view input_name, std::string_view output_name);

// The title banner and the file names: how a run's transcript opens.
void display_opening(output& console, const options& how);

void display_syntax(output& console);
void display_abort(output& console);
void display_complete(output& console);

}  // namespace keldrave
