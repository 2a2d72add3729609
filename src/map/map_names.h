// The texts the map is written with: names case-folded as FoxBASE compares
// them, a program's name as a call finds it, and the words for the kinds.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "keldrave/keldrave.h"
#include "reader/name.h"

namespace keldrave {

// Appends a name or a path as the console shows it: each control
// character as '?'. `Text` is a string or a map file's text.
template <typename Text>
void append_shown(Text& text, std::string_view name) {
    const auto as_it_is = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && !is_control_byte(byte);
    };
    if (std::all_of(name.begin(), name.end(), as_it_is)) {
        text += name;
        return;
    }
    for (const char c : name) text += as_it_is(c) ? c : '?';
}

template <typename Text>
void append_number(Text& text, std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    text += std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

// What `write` writes to an output, as one string.
template <typename Write>
std::string written_text(Write write) {
    std::string text;
    string_output to(text);
    write(to);
    return text;
}

// A name in the one case FoxBASE compares names in (lower_name_byte).
inline std::string folded(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = lower_name_byte(static_cast<unsigned char>(c));
    return lower;
}

// A compiled file's name without its folders and its extension,
// case-folded: what a DO finds the program by.
inline std::string file_stem(std::string_view path) {
    if (const std::size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) {
        path = path.substr(0, dot);
    }
    return folded(path);
}

constexpr std::string_view kind_word(file_kind kind) {
    switch (kind) {
        case file_kind::database: return "database";
        case file_kind::index: return "index";
        case file_kind::format: return "format";
        case file_kind::report: return "report";
        case file_kind::label: return "label";
        case file_kind::memory: return "memory";
        case file_kind::alternate: return "alternate";
        case file_kind::other: return "other";
    }
    return "other";
}

constexpr std::string_view kind_word(call_kind kind) {
    switch (kind) {
        case call_kind::do_command: return "do";
        case call_kind::name_call: return "function";
        case call_kind::set_procedure: return "set_procedure";
        case call_kind::on_error: return "on_error";
        case call_kind::on_escape: return "on_escape";
        case call_kind::on_key: return "on_key";
    }
    return "do";
}

constexpr std::string_view kind_word(target_kind kind) {
    switch (kind) {
        case target_kind::procedure: return "procedure";
        case target_kind::program: return "program";
        case target_kind::missing: return "missing";
        case target_kind::array: return "array";
    }
    return "missing";
}

constexpr std::string_view status_word(program_status status) {
    switch (status) {
        case program_status::complete: return "complete";
        case program_status::warning: return "warning";
        case program_status::failed: return "failed";
    }
    return "failed";
}

// The procedure a block is, or empty for the main program.
inline std::string_view block_name(const mapped_program& program, std::uint32_t block) {
    if (block == 0 || block > program.facts.procedures.size()) return {};
    return program.facts.procedures[block - 1];
}

}  // namespace keldrave
