// One run of the decompiler over a compiled program: the transcript, the
// reads in storage order, the framing of the source and the decoding of
// every block.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "run/block_pipeline.h"
#include "run/date_text.h"
#include "run/loaded_block.h"
#include "run/messages.h"
#include "run/shown_path.h"
#include "run/transcript.h"
#include "keldrave/keldrave.h"
#include "map/fact_gatherer.h"
#include "output/output_buffer.h"
#include "reader/reader.h"
#include "reconstruct/line_decoder.h"
#include "portable/fallbacks.h"

namespace keldrave {

namespace {

// What one run holds: its inputs and outputs, the readers' state, the
// decoder and what the caller is told at the end.
struct run_state {
    run_state(input& in, const options& o, output& src, output& con, fact_gatherer* g)
        : how(o), source(src), console(con), reader(in), gatherer(g) {}

    const options& how;
    output& source;
    output& console;
    reader_state reader;
    fact_gatherer* gatherer;  // the source's output when the run gathers the program's facts, else none
    std::unique_ptr<block_decoder> decoder;
    std::vector<name> procedure_names;
    bool write_failed = false;
    result outcome;
};

void print_number(output& console, std::uint64_t value) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    print(console, std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

// Prints a failure's text and records it; returns it for the caller to pass on.
failure fail(run_state& run, failure why) {
    print(run.console, failure_text(why));
    run.outcome.failure = why;
    return why;
}

// Prints a warning's text and records the run's first one.
void warn(run_state& run, warning what) {
    print(run.console, warning_text(what));
    if (run.outcome.warning == warning::none) run.outcome.warning = what;
}

// Sizes a buffer; false when there is no memory for it.
template <typename T>
bool allocate(std::vector<T>& buffer, std::size_t count) {
    try {
        buffer.resize(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The header, the procedure count and the directory, read and checked
// before the output is opened: a file that is no sound compiled program
// leaves the output untouched.
failure read_start(run_state& run) {
    reader_state& S = run.reader;
    if (const failure f = read_number_modules(S); f != failure::none) return fail(run, f);
    // A file that ends inside the count is reported, and its header check fails.
    if (S.count_cut) print(run.console, failure_text(failure::unexpected_end));
    if (S.procedure_count > 0 && !allocate(run.procedure_names, S.procedure_count)) {
        return fail(run, failure::no_memory_for_procedure_names);
    }
    if (const failure f = load_procedure_names(S, run.procedure_names); f != failure::none) return fail(run, f);
    if (run.gatherer != nullptr) run.gatherer->set_procedures(run.procedure_names);
    // An input that cannot go back would have its header taken from
    // wherever the directory step left it.
    if (!S.bytes.seek(0)) return fail(run, failure::cannot_position);
    if (const failure f = read_header(S); f != failure::none) return fail(run, f);
    return failure::none;
}

failure open_source(run_state& run) {
    switch (run.source.open()) {
        case open_refusal::none: return failure::none;
        case open_refusal::cannot_open: return fail(run, failure::cannot_open_output);
        case open_refusal::same_file: return fail(run, failure::same_file);
        case open_refusal::compiled_program: return fail(run, failure::output_is_compiled);
    }
    return fail(run, failure::cannot_open_output);
}

void write_header_comment(std::string& out, const options& how) {
    out += "*\n";
    out += "*   ";
    out += how.output_name;
    out += "\n*   Formatted from ";
    out += how.input_name;
    out += " by Keldrave - ";
    out += date_text(how.date);
    out += "*\n";
}

// One block as stored: its module line on the console, its length, code
// bytes and names, and the source text that frames it. After a failure the
// framing holds what the source shows of the block.
failure read_block(run_state& run, std::uint32_t k, loaded_block& block) {
    reader_state& S = run.reader;
    output& console = run.console;
    block_info info;
    block.framing.clear();
    if (k > 0) {
        const std::string_view procedure = name_text(run.procedure_names[k - 1]);
        info.name = procedure;
        print(console, "         <Module ");
        print(console, procedure);
        print(console, " ");
        block.framing += "\n\nPROCEDURE ";
        block.framing += procedure;
        block.framing += "\n";
    } else {
        info.name = run.how.input_name;
        print(console, "\n         ");
        print(console, run.how.input_name);
        print(console, " ");
    }

    std::uint16_t code_length = 0;
    if (const failure f = read_code_length(S, code_length); f != failure::none) return fail(run, f);
    print(console, "contains ");
    print_number(console, code_length);
    print(console, " bytes ");
    try {
        block.code = portable::make_array_for_overwrite<std::uint8_t>(code_length);
    } catch (const std::bad_alloc&) {
        return fail(run, failure::no_memory_for_code);
    }
    block.code_length = code_length;
    if (const failure f = load_code(S, std::span(block.code.get(), code_length)); f != failure::none) {
        return fail(run, f);
    }

    std::uint16_t names_count = 0;
    const failure counted = number_names(S, names_count);
    if (S.trailer_warning) warn(run, warning::trailer);
    if (counted != failure::none) return fail(run, counted);
    print(console, "and ");
    print_number(console, names_count);
    print(console, " names.\n");
    if (!allocate(block.names, names_count)) return fail(run, failure::no_memory_for_names);
    if (const failure f = load_names(S, block.names); f != failure::none) return fail(run, f);
    info.code_bytes = code_length;
    info.names = names_count;
    run.outcome.blocks.push_back(std::move(info));

    if (k == 0) write_header_comment(block.framing, run.how);
    return failure::none;
}

// After the last block: the directory that begins before the last names
// block ends was read from inside the blocks, so the file is cut or damaged.
void check_directory(run_state& run) {
    const std::uint64_t n = run.reader.procedure_count;
    const auto size = run.reader.bytes.size();
    if (n > 0 && size && *size - DIRECTORY_ENTRY_BYTES * n < run.reader.bytes.position()) {
        warn(run, warning::directory_misplaced);
    }
}

std::string end_comment(const options& how) { return "\n*   EOF " + std::string(how.output_name); }

// The blocks one after another on this thread.
failure decode_in_order(run_state& run) {
    output_buffer& out = run.decoder->out.sink.buffer;
    loaded_block block;
    // Counted wider than 16 bits: the loop runs to N inclusive, and N may be 65535.
    const std::uint32_t n = run.reader.procedure_count;
    failure f = failure::none;
    for (std::uint32_t k = 0; k <= n && f == failure::none; ++k) {
        f = read_block(run, k, block);
        write_raw(out, block.framing);
        if (f != failure::none) break;
        if (run.gatherer != nullptr) {
            run.gatherer->decode_block(*run.decoder, block.code_bytes(), block.names, k);
        } else {
            decode_block(*run.decoder, block.code_bytes(), block.names);
        }
    }
    if (f == failure::none) {
        write_raw(out, end_comment(run.how));
        check_directory(run);
    }
    // Everything written before a failure stays in the output.
    flush_output(out);
    if (out.failed) run.write_failed = true;
    return f;
}

// The blocks read here in storage order and decoded on workers.
failure decode_side_by_side(run_state& run, unsigned workers) {
    block_pipeline pipeline(run.source, workers);
    const std::uint32_t n = run.reader.procedure_count;
    failure f = failure::none;
    std::string tail;
    for (std::uint32_t k = 0; k <= n; ++k) {
        auto block = std::make_unique<loaded_block>();
        f = read_block(run, k, *block);
        if (f != failure::none) {
            tail = std::move(block->framing);
            break;
        }
        pipeline.submit(std::move(block));
    }
    if (f == failure::none) {
        tail = end_comment(run.how);
        check_directory(run);
    }
    if (!pipeline.finish(tail)) run.write_failed = true;
    return f;
}

// The run from the file names on; the banner that ends it is the caller's.
failure run_decompile(run_state& run, input& compiled) {
    if (!compiled.open()) return fail(run, failure::cannot_open_input);
    if (const failure f = read_start(run); f != failure::none) return f;
    if (const failure f = open_source(run); f != failure::none) return f;
    failure f = failure::none;
    if (run.how.jobs > 1 && run.reader.procedure_count > 0 && run.gatherer == nullptr) {
        f = decode_side_by_side(run, run.how.jobs);
    } else {
        run.decoder = std::make_unique<block_decoder>(&run.source);
        f = decode_in_order(run);
    }
    const bool finished = run.source.finish();
    if (f != failure::none) return f;
    // A full disk must not pass for a complete source.
    if (run.write_failed || !finished) return fail(run, failure::cannot_write_output);
    return failure::none;
}

}  // namespace

result decompile(input& compiled, const options& given, output& source, output& console) {
    // Control characters in the file names are shown as '?' wherever the
    // names go.
    const shown_options shown(given);
    const options& how = shown.how();
    // Facts are gathered only when asked for: the gatherer then stands in
    // front of the source.
    std::optional<fact_gatherer> gatherer;
    if (how.facts != nullptr) gatherer.emplace(source, *how.facts);
    run_state run(compiled, how, gatherer ? *gatherer : source, console, gatherer ? &*gatherer : nullptr);
    display_title(console);
    display_names(console, how.input_name, how.output_name);
    if (run_decompile(run, compiled) != failure::none) {
        display_abort(console);
        run.outcome.status = status_failed;
        run.outcome.message = describe(run.outcome.failure);
        return std::move(run.outcome);
    }
    display_complete(console);
    run.outcome.status = status_complete;
    run.outcome.message = describe(run.outcome.warning);
    return std::move(run.outcome);
}

result decompile(std::span<const unsigned char> compiled, const options& how, std::string& source,
                 std::string& console) {
    memory_input in(compiled);
    string_output to_source(source);
    string_output to_console(console);
    return decompile(in, how, to_source, to_console);
}

std::size_t memory_input::read(std::span<unsigned char> into) {
    const std::size_t n = std::min(into.size(), bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, n, into.data());
    position_ += n;
    return n;
}

bool memory_input::seek(std::uint64_t offset) {
    position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    return true;
}

std::string_view version() { return KELDRAVE_VERSION; }

}  // namespace keldrave
