// Salvage: what a damaged compiled file still holds, recovered where the
// classic run stops.
#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"
#include "output/output_buffer.h"
#include "reader/container_walk.h"
#include "reconstruct/line_decoder.h"
#include "run/messages.h"
#include "run/shown_path.h"
#include "run/source_framing.h"
#include "run/transcript.h"
#include "text/converted_output.h"

namespace keldrave {

namespace {

// What the salvage found missing, tallied for the closing message.
struct losses {
    std::uint64_t code_bytes = 0;   // code bytes of cut blocks
    std::uint64_t names = 0;        // names of cut or damaged names blocks
    std::size_t blocks = 0;         // blocks the header counts that were not found at all
    std::uint64_t stray_bytes = 0;  // bytes between the last block and the directory, or the end
    bool procedure_names = false;   // the directory was not used
    std::size_t altered_names = 0;  // names written with '?' for their control bytes
    bool damaged_block = false;     // a block with no sound length or names block

    bool any() const {
        return code_bytes > 0 || names > 0 || blocks > 0 || stray_bytes > 0 || procedure_names || altered_names > 0 ||
               damaged_block;
    }
};

struct salvage_state {
    salvage_state(input& in, const options& o, output& src, output& con, converted_output* c)
        : how(o), source(src), console(con), walk(in), converted(c) {}

    const options& how;
    output& source;
    output& console;
    container_walk walk;
    converted_output* converted;  // in front of the caller's source with a code page or CR LF, else none
    bool names_replaced = false;  // a procedure name on the console held a byte the code page leaves undefined
    std::unique_ptr<block_decoder> decoder;
    bool neutral_names = false;  // procedures are called procedure_k rather than by the directory
    losses lost;
    salvage_result outcome;
};

// A console line of the salvage's own, in the manner of the run's messages.
void note(salvage_state& run, std::string_view text) {
    print(run.console, "         ...");
    print(run.console, text);
    print(run.console, "\n\n\n");
}

// Why the directory cannot name the procedures; empty when it can.
std::string_view directory_refusal(const container_start& s, const walk_summary& walked) {
    if (!s.directory_present) return notice_text(notice::refusal_directory_short);
    if (!directory_behind_blocks(s, walked)) return notice_text(notice::refusal_directory_misplaced);
    if (!walked.blocks_whole() || walked.extra_blocks() > 0) return notice_text(notice::refusal_directory_other_blocks);
    for (const name& entry : s.directory) {
        const std::string_view text = name_text(entry);
        if (text.empty() || static_cast<unsigned char>(text.front()) < 0x20) {
            return notice_text(notice::refusal_directory_unprintable);
        }
    }
    return {};
}

// Whether the procedures are named from the directory, told on the console.
void choose_names(salvage_state& run, const container_start& s, const walk_summary& walked) {
    // With no procedure block found there is nothing to name; the blocks
    // that are missing are counted as such.
    if (walked.blocks <= 1) return;
    const std::string_view refusal = directory_refusal(s, walked);
    if (refusal.empty()) {
        for (const name& entry : s.directory) {
            if (has_control_bytes(entry)) ++run.lost.altered_names;
        }
        if (run.lost.altered_names > 0) note(run, notice_text(notice::control_bytes_in_names));
        return;
    }
    run.lost.procedure_names = true;
    run.neutral_names = true;
    note(run, fill(notice_text(notice::neutral_names), {refusal}));
}

std::string procedure_name(const salvage_state& run, const container_start& s, std::size_t index) {
    if (run.neutral_names) return "procedure_" + std::to_string(index);
    return shown_name(s.directory[index - 1]);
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
    const std::string_view text = damage_of(b.damage).salvaged;
    switch (b.damage) {
        case block_damage::none: return {};
        case block_damage::zero_length:
        case block_damage::malformed_length:
            run.lost.damaged_block = true;
            return fill(text, {std::to_string(b.stored_length)});
        case block_damage::cut_in_code: {
            const std::size_t missing = b.code_length - b.code_present;
            run.lost.code_bytes += missing;
            run.lost.damaged_block = true;
            return fill(text, {std::to_string(missing), std::to_string(b.code_length)});
        }
        case block_damage::cut_in_names: {
            const std::size_t missing = b.names_count - b.names.size();
            run.lost.names += missing;
            return fill(text, {std::to_string(missing), std::to_string(b.names_count)});
        }
        default: run.lost.damaged_block = true; return std::string(text);
    }
}

// One block: its module line, its framing, its lines and what it lacks.
void salvage_block(salvage_state& run, const container_start& s, const walked_block& b, std::size_t index) {
    output_buffer& out = run.decoder->out.sink.buffer;
    // A block of which no byte is there leaves no trace in the source.
    if (b.damage == block_damage::absent) {
        ++run.lost.blocks;
        return;
    }
    if (index > 0) {
        const std::string procedure = procedure_name(run, s, index);
        print(run.console, "         <Module ");
        if (run.how.page) {
            std::string shown;
            if (!append_utf8(shown, procedure, *run.how.page)) run.names_replaced = true;
            print(run.console, shown);
        } else {
            print(run.console, procedure);
        }
        print(run.console, " ");
        std::string line;
        append_procedure_line(line, procedure);
        write_raw(out, line);
    } else {
        print(run.console, "\n         ");
        print(run.console, run.how.input_name);
        print(run.console, " ");
    }
    if (b.has_code_length()) {
        print(run.console, "contains " + std::to_string(b.code_length) + " bytes ");
        if (b.trailer_warning()) print(run.console, warning_text(warning::trailer));
    }
    if (b.whole()) {
        print(run.console, "and " + std::to_string(b.names_count) + " names.\n");
        decode_block(*run.decoder, b.code(), b.names);
        ++run.outcome.blocks_whole;
        return;
    }
    print(run.console, "\n");
    // The lines of the records that are there; the names that are not come
    // out as ?NAME?.
    const std::span<const std::uint8_t> code =
        b.damage == block_damage::cut_in_code ? complete_records(b.code()) : b.code();
    if (!code.empty()) {
        decode_block(*run.decoder, code, b.names);
        write_raw(out, "\n");
    }
    const std::string comment = damage_comment(run, b);
    write_raw(out, "*   Salvage: ");
    write_raw(out, comment);
    note(run, fill(notice_text(notice::salvage_damage), {comment}));
    ++run.outcome.blocks_in_part;
}

std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The closing message: what was salvaged and what was lost.
std::string summary(const salvage_state& run, const container_start& s, const walk_summary& walked) {
    const std::size_t total = std::max(std::size_t{s.procedure_count} + 1, walked.blocks);
    std::string text =
        "Salvaged " + std::to_string(run.outcome.blocks_whole) + " of " + plural(total, "block", "blocks") + " whole";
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

// A block whose walk stopped for lack of memory is no damage of the file.
bool short_of_memory(const walked_block& b) {
    return b.damage == block_damage::no_memory_for_code || b.damage == block_damage::no_memory_for_names;
}

// The first walk: what the blocks are, before anything is written.
walk_summary survey_blocks(container_walk& walk, const container_start& s) {
    block_walk blocks(walk, s);
    walked_block b;
    while (blocks.next(b)) {
        if (short_of_memory(b)) throw std::bad_alloc();
    }
    return {blocks.taken(), blocks.walk_end(), blocks.last_whole(), s.procedure_count};
}

// The salvage from the file names on; the banner that ends it is the caller's.
failure run_salvage_steps(salvage_state& run, input& compiled) {
    if (!compiled.open()) return failure::cannot_open_input;
    if (!compiled.seek(0)) return failure::cannot_position;
    const container_start& s = run.walk.start();
    if (!s.size) return failure::cannot_position;
    if (s.present == 0) return failure::empty_input;
    if (!s.signature_ok) return failure::not_compiled;
    if (!s.header_complete()) return failure::unexpected_end_of_input;
    if (s.fault == failure::no_memory_for_procedure_names) return failure::no_memory;

    const walk_summary walked = survey_blocks(run.walk, s);
    // Blocks the header counts behind the walk's last one.
    const std::size_t counted = std::size_t{s.procedure_count} + 1;
    if (walked.blocks < counted) run.lost.blocks += counted - walked.blocks;
    // Bytes behind the blocks that are no directory entry either. With a
    // directory that does not fit, they are what is left of it and count
    // with the procedure names.
    if (walked.blocks_whole() && (s.procedure_count == 0 || directory_behind_blocks(s, walked))) {
        const std::uint64_t directory_start = s.procedure_count == 0 ? *s.size : s.directory_offset;
        if (directory_start > walked.walk_end) run.lost.stray_bytes = directory_start - walked.walk_end;
    }
    if (const failure f = refusal_failure(run.source.open()); f != failure::none) return f;
    choose_names(run, s, walked);
    run.decoder = std::make_unique<block_decoder>(&run.source);
    output_buffer& out = run.decoder->out.sink.buffer;
    std::string header;
    append_header_comment(header, run.how.output_name, run.how.input_name, run.how.date);
    // The header comment comes first; its names are file names, already UTF-8.
    if (run.converted != nullptr) run.converted->keep_next(header.size());
    write_raw(out, header);
    // The second walk: each block written as it is read.
    if (!run.walk.rewind_to_blocks()) return failure::cannot_position;
    block_walk blocks(run.walk, s);
    walked_block b;
    for (std::size_t index = 0; blocks.next(b); ++index) {
        if (short_of_memory(b)) return failure::no_memory;
        salvage_block(run, s, b, index);
    }
    const std::string end = end_comment(run.how.output_name);
    if (run.converted != nullptr) {
        // A file name again: everything in front of it goes first.
        flush_output(out);
        run.converted->keep_next(end.size());
    }
    write_raw(out, end);
    if (run.lost.stray_bytes > 0) {
        note(run, fill(notice_text(notice::stray_bytes), {plural(run.lost.stray_bytes, "byte", "bytes")}));
    }
    run.outcome.message = summary(run, s, walked);
    flush_output(out);
    const bool finished = run.source.finish();
    if (run.names_replaced || (run.converted != nullptr && run.converted->replaced())) {
        print(run.console, warning_text(warning::undefined_bytes));
    }
    if (out.failed || !finished) return failure::cannot_write_output;
    return failure::none;
}

}  // namespace

salvage_result salvage(input& compiled, const options& given, output& source, output& console) {
    try {
        // Control characters in the file names are shown as '?' wherever the
        // names go.
        const shown_options shown(given);
        const options& how = shown.how();
        // A code page or CR LF line ends put a conversion in front of the source.
        std::optional<converted_output> converted;
        if (how.page || how.crlf) converted.emplace(source, how.page, how.crlf);
        salvage_state run(compiled, how, converted ? static_cast<output&>(*converted) : source, console,
                          converted ? &*converted : nullptr);
        display_opening(console, how);
        failure f = failure::none;
        try {
            f = run_salvage_steps(run, compiled);
        } catch (const std::bad_alloc&) {
            f = failure::no_memory;
        }
        run.outcome.status = status_failed;
        if (f == failure::cannot_write_output || f == failure::no_memory) {
            // The source was salvaged, or begun, but is not all on disk.
            print(console, failure_text(f));
            run.outcome.message = describe(f);
            display_abort(console);
            return std::move(run.outcome);
        }
        if (f != failure::none) {
            print(console, failure_text(f));
            run.outcome.message = notice_text(notice::nothing_salvaged);
            note(run, run.outcome.message + ".");
            display_abort(console);
            return std::move(run.outcome);
        }
        note(run, run.outcome.message + ".");
        display_complete(console);
        if (!run.lost.any()) run.outcome.status = status_complete;
        return std::move(run.outcome);
    } catch (const std::bad_alloc&) {
        // Not even the failure could be told: the result says it.
        salvage_result r;
        try {
            r.message = describe(failure::no_memory);
        } catch (const std::bad_alloc&) {}
        return r;
    }
}

salvage_result salvage(std::span<const unsigned char> compiled, const options& how, std::string& source,
                       std::string& console) {
    memory_input in(compiled);
    string_output to_source(source);
    string_output to_console(console);
    return salvage(in, how, to_source, to_console);
}

}  // namespace keldrave
