// Every text that tells of a failure, a warning or damage, in one table:
// the console texts of the classic run, the short texts of batch lines and
// of results, and what the listing and the salvage say of each kind of
// damage. Texts with "{}" take values, filled in order by fill().
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "data_files/header_damage.h"
#include "keldrave/keldrave.h"
#include "reader/container_walk.h"

namespace keldrave {

// What the console shows for a failure, as it is printed: most begin with
// nine blanks and "...". Empty for the failures that print nothing.
std::string_view failure_text(failure why);

// What the console shows for a warning, as it is printed.
std::string_view warning_text(warning what);

// The failure of an output's refusal to be opened; none when it opened.
failure refusal_failure(open_refusal refusal);

// What each mode makes of a kind of block damage.
struct damage_row {
    block_damage kind;
    failure classic;            // the classic run's failure at this damage
    std::string_view listed;    // the listing's marking
    std::string_view salvaged;  // the salvage's comment line and console note
};
const damage_row& damage_of(block_damage kind);

// The listing's and the salvage's texts for damage that is not a block's.
enum class notice : std::uint8_t {
    input_not_opened,  // listing: "the input cannot be opened"
    input_not_read,
    no_memory_to_list,
    file_empty,
    not_compiled,
    header_cut,
    blocks_not_found,
    record_cut,
    record_past_block,
    unknown_opcode,
    name_index_past_names,
    trailer_first_byte,
    directory_short,
    directory_misplaced,
    bytes_outside_blocks,
    // The salvage's.
    refusal_directory_short,
    refusal_directory_misplaced,
    refusal_directory_other_blocks,
    refusal_directory_unprintable,
    neutral_names,
    control_bytes_in_names,
    salvage_damage,
    stray_bytes,
    nothing_salvaged,
};
std::string_view notice_text(notice what);

// What the map says of a data file whose header it cannot trust, as a
// sentence; empty for a sound header.
std::string header_fault_text(const header_fault& fault);

// `pattern` with each "{}" replaced by the next of `values`.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace keldrave
