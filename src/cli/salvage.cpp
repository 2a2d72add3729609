#include "cli/salvage.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/date_text.h"
#include "cli/file_io.h"
#include "run/messages.h"
#include "run/shown_path.h"
#include "run/transcript.h"
#include "output/output_buffer.h"
#include "reader/container_walk.h"
#include "reader/reader.h"
#include "reconstruct/line_decoder.h"

namespace keldrave {

namespace {

// What the salvage found missing, tallied for the closing message.
struct losses {
    std::uint64_t code_bytes = 0;     // code bytes of cut blocks
    std::uint64_t names = 0;          // names of cut or damaged names blocks
    std::size_t blocks = 0;           // blocks the header counts that were not found at all
    std::uint64_t stray_bytes = 0;    // bytes between the last block and the directory, or the end
    bool procedure_names = false;     // the directory was not used
    std::size_t altered_names = 0;    // names written with '?' for their control bytes
    bool damaged_block = false;       // a block with no sound length or names block

    bool any() const {
        return code_bytes > 0 || names > 0 || blocks > 0 || stray_bytes > 0 || procedure_names ||
               altered_names > 0 || damaged_block;
    }
};

struct salvage_state {
    salvage_state(const options& o, output& src, output& con) : how(o), source(src), console(con) {}

    const options& how;
    output& source;
    output& console;
    std::unique_ptr<block_decoder> decoder;
    std::vector<std::string> procedure_names;  // for blocks 1 on, as they are written
    losses lost;
    salvage_result outcome;
};

// A console line of the salvage's own, in the manner of the run's messages.
void note(salvage_state& run, std::initializer_list<std::string_view> text) {
    print(run.console, "         ...");
    for (const std::string_view part : text) print(run.console, part);
    print(run.console, "\n\n\n");
}
void note(salvage_state& run, std::string_view text) { note(run, {text}); }

// Why the directory cannot name the procedures; empty when it can.
std::string_view directory_refusal(const container_walk& c) {
    if (!c.directory_present) return "the file is shorter than the procedure directory";
    if (!c.directory_behind_blocks()) return "the procedure directory does not fit the file";
    if (!c.blocks_whole() || c.extra_blocks() > 0) return "the procedure directory does not describe the blocks found";
    for (const name& entry : c.directory) {
        const std::string_view text = name_text(entry);
        if (text.empty() || static_cast<unsigned char>(text.front()) < 0x20) {
            return "the procedure directory holds names that are not printable";
        }
    }
    return {};
}

// The name of every procedure block, from the directory where it may be used.
void choose_names(salvage_state& run, const container_walk& c) {
    // With no procedure block found there is nothing to name; the blocks
    // that are missing are counted as such.
    const std::size_t procedures = c.blocks.empty() ? 0 : c.blocks.size() - 1;
    if (procedures == 0) return;
    const std::string_view refusal = directory_refusal(c);
    if (refusal.empty()) {
        for (const name& entry : c.directory) {
            if (has_control_bytes(entry)) ++run.lost.altered_names;
            run.procedure_names.push_back(shown_name(entry));
        }
        if (run.lost.altered_names > 0) note(run, "Warning - control bytes in procedure names are written as ?.");
        return;
    }
    run.lost.procedure_names = true;
    note(run, {"Warning - ", refusal, ": procedures get neutral names."});
    for (std::size_t k = 1; k <= procedures; ++k) run.procedure_names.push_back("procedure_" + std::to_string(k));
}

failure open_source(salvage_state& run) {
    switch (run.source.open()) {
        case open_refusal::none: return failure::none;
        case open_refusal::cannot_open: return failure::cannot_open_output;
        case open_refusal::same_file: return failure::same_file;
        case open_refusal::compiled_program: return failure::output_is_compiled;
    }
    return failure::cannot_open_output;
}

// The code bytes of the records that lie whole within the bytes present.
std::span<const std::uint8_t> complete_records(std::span<const std::uint8_t> code) {
    std::size_t at = 0;
    while (at < code.size() && code.size() - at >= std::size_t{code[at]} + 1) at += std::size_t{code[at]} + 1;
    return code.first(at);
}

// The comment line that a damaged block's lines end with, and the console
// note beside it; empty for a whole block.
std::string damage_comment(salvage_state& run, const walked_block& b) {
    switch (b.damage) {
        case block_damage::none: return {};
        case block_damage::cut_in_length:
            run.lost.damaged_block = true;
            return "the file ends inside this block's length";
        case block_damage::zero_length:
        case block_damage::malformed_length:
            run.lost.damaged_block = true;
            return "this block has no valid length (" + std::to_string(b.stored_length) + ")";
        case block_damage::cut_in_code: {
            const std::size_t missing = b.code_length - b.code.size();
            run.lost.code_bytes += missing;
            run.lost.damaged_block = true;
            return std::to_string(missing) + " of " + std::to_string(b.code_length) +
                   " code bytes missing, and the names block; the file ends here";
        }
        case block_damage::cut_in_trailer:
            run.lost.damaged_block = true;
            return "the file ends inside the names block";
        case block_damage::bad_trailer:
        case block_damage::names_count_too_large:
            run.lost.damaged_block = true;
            return "the names block is damaged";
        case block_damage::cut_in_names: {
            const std::size_t missing = b.names_count - b.names.size();
            run.lost.names += missing;
            return std::to_string(missing) + " of " + std::to_string(b.names_count) +
                   " names missing; the file ends here";
        }
    }
    return {};
}

// One block: its module line, its framing, its lines and what it lacks.
void salvage_block(salvage_state& run, const container_walk& c, std::size_t index) {
    const walked_block& b = c.blocks[index];
    output_buffer& out = run.decoder->out.sink.buffer;
    // A block of which no byte is there leaves no trace in the source.
    if (b.damage == block_damage::cut_in_length && b.offset == c.size) {
        ++run.lost.blocks;
        return;
    }
    if (index > 0) {
        const std::string& procedure = run.procedure_names[index - 1];
        print(run.console, "         <Module ");
        print(run.console, procedure);
        print(run.console, " ");
        write_raw(out, "\n\nPROCEDURE ");
        write_raw(out, procedure);
        write_raw(out, "\n");
    } else {
        print(run.console, "\n         ");
        print(run.console, run.how.input_name);
        print(run.console, " ");
    }
    if (b.stored_length >= 2) {
        print(run.console, "contains " + std::to_string(b.code_length) + " bytes ");
        if (b.trailer_warning()) print(run.console, warning_text(warning::trailer));
    }
    if (b.whole()) {
        print(run.console, "and " + std::to_string(b.names_count) + " names.\n");
        decode_block(*run.decoder, b.code, b.names);
        ++run.outcome.blocks_whole;
        return;
    }
    print(run.console, "\n");
    // The lines of the records that are there; the names that are not come
    // out as ?NAME?.
    const std::span<const std::uint8_t> code =
        b.damage == block_damage::cut_in_code ? complete_records(b.code) : b.code;
    if (!code.empty()) {
        decode_block(*run.decoder, code, b.names);
        write_raw(out, "\n");
    }
    const std::string comment = damage_comment(run, b);
    write_raw(out, "*   Salvage: ");
    write_raw(out, comment);
    note(run, "Salvage - " + comment + ".");
    ++run.outcome.blocks_in_part;
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The closing message: what was salvaged and what was lost.
std::string summary(const salvage_state& run, const container_walk& c) {
    const std::size_t total = std::max(std::size_t{c.procedure_count} + 1, c.blocks.size());
    std::string text = "Salvaged " + std::to_string(run.outcome.blocks_whole) + " of " + plural(total, "block", "blocks") +
                       " whole";
    if (run.outcome.blocks_in_part > 0) text += ", " + std::to_string(run.outcome.blocks_in_part) + " in part";
    const losses& l = run.lost;
    if (!l.any()) return text + "; nothing lost";
    std::vector<std::string> parts;
    if (l.code_bytes > 0) parts.push_back(plural(l.code_bytes, "code byte", "code bytes"));
    if (l.names > 0) parts.push_back(plural(l.names, "name", "names"));
    if (l.damaged_block && l.code_bytes == 0 && l.names == 0) parts.emplace_back("a damaged block");
    if (l.blocks > 0) parts.push_back(plural(l.blocks, "block", "blocks"));
    if (l.stray_bytes > 0) parts.push_back(plural(l.stray_bytes, "byte", "bytes") + " outside any block");
    if (l.procedure_names) parts.emplace_back("the procedure names");
    if (l.altered_names > 0) parts.push_back(plural(l.altered_names, "name", "names") + " altered");
    text += "; lost: ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += ", ";
        text += parts[i];
    }
    return text;
}

// The salvage from the file names on; the banner that ends it is the caller's.
failure run_salvage_steps(salvage_state& run, input& compiled) {
    if (!compiled.open()) return failure::cannot_open_input;
    const auto file = read_whole(compiled);
    if (!file) return failure::cannot_position;
    const container_walk c = walk_container(*file);
    if (c.size == 0) return failure::empty_input;
    if (!c.signature_ok) return failure::not_compiled;
    if (!c.header_complete) return failure::unexpected_end_of_input;

    // Blocks the header counts behind the walk's last one.
    const std::size_t counted = std::size_t{c.procedure_count} + 1;
    if (c.blocks.size() < counted) run.lost.blocks += counted - c.blocks.size();
    // Bytes behind the blocks that are no directory entry either. With a
    // directory that does not fit, they are what is left of it and count
    // with the procedure names.
    if (c.blocks_whole() && (c.procedure_count == 0 || c.directory_behind_blocks())) {
        const std::uint64_t directory_start = c.procedure_count == 0 ? c.size : c.directory_offset;
        if (directory_start > c.walk_end) run.lost.stray_bytes = directory_start - c.walk_end;
    }
    if (const failure f = open_source(run); f != failure::none) return f;
    choose_names(run, c);
    try {
        run.decoder = std::make_unique<block_decoder>(&run.source);
    } catch (const std::bad_alloc&) {
        return failure::no_memory_for_code;
    }
    output_buffer& out = run.decoder->out.sink.buffer;
    write_raw(out, "*\n*   ");
    write_raw(out, run.how.output_name);
    write_raw(out, "\n*   Formatted from ");
    write_raw(out, run.how.input_name);
    write_raw(out, " by Keldrave - ");
    write_raw(out, date_text(run.how.date));
    write_raw(out, "*\n");
    for (std::size_t i = 0; i < c.blocks.size(); ++i) salvage_block(run, c, i);
    write_raw(out, "\n*   EOF ");
    write_raw(out, run.how.output_name);
    if (run.lost.stray_bytes > 0) {
        note(run, "Warning - " + plural(run.lost.stray_bytes, "byte", "bytes") + " outside any block.");
    }
    run.outcome.message = summary(run, c);
    flush_output(out);
    const bool finished = run.source.finish();
    if (out.failed || !finished) return failure::cannot_write_output;
    return failure::none;
}

}  // namespace

salvage_result salvage(input& compiled, const options& given, output& source, output& console) {
    // Control characters in the file names are shown as '?' wherever the
    // names go.
    const shown_options shown(given);
    const options& how = shown.how();
    salvage_state run(how, source, console);
    display_title(console);
    display_names(console, how.input_name, how.output_name);
    const failure f = run_salvage_steps(run, compiled);
    run.outcome.status = status_failed;
    if (f == failure::cannot_write_output) {
        // The source was salvaged but is not all on disk.
        print(console, failure_text(f));
        run.outcome.message = describe(f);
        display_abort(console);
        return std::move(run.outcome);
    }
    if (f != failure::none) {
        print(console, failure_text(f));
        run.outcome.message = "Nothing salvaged";
        note(run, run.outcome.message + ".");
        display_abort(console);
        return std::move(run.outcome);
    }
    note(run, run.outcome.message + ".");
    display_complete(console);
    if (!run.lost.any()) run.outcome.status = status_complete;
    return std::move(run.outcome);
}

int run_salvage(const command_line& line) {
    const std::string& input_name = line.operands[0];
    const std::string& output_name = line.operands[1];
    std::FILE* screen = output_name == "-" ? stderr : stdout;
    stream_output console(screen);
    file_input in(input_name);
    file_output out(output_name, &in);
    options how;
    how.input_name = input_name;
    how.output_name = output_name;
    how.date = source_date_epoch();
    const salvage_result r = salvage(in, how, out, console);
    console.finish();
    report_file_errors(input_name, in, output_name, out);
    return r.status;
}

}  // namespace keldrave
