// One run of the decompiler over a compiled program: the transcript, the
// reads in storage order, the framing of the source and the decoding of
// every block.
#include <array>
#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/date_text.h"
#include "driver/messages.h"
#include "driver/transcript.h"
#include "keldrave/keldrave.h"
#include "output/output_buffer.h"
#include "reader/memory_input.h"
#include "reader/reader.h"
#include "reconstruct/line_decoder.h"

namespace keldrave {

namespace {

// What one run holds: its inputs and outputs, the readers' state, the
// decoder and what the caller is told at the end.
struct run_state {
    run_state(input& in, const options& o, output& src, output& con) : how(o), source(src), console(con), reader(in) {}

    const options& how;
    output& source;
    output& console;
    reader_state reader;
    std::unique_ptr<block_decoder> decoder;
    std::vector<name> procedure_names;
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

void write_header_comment(output_buffer& out, const options& how) {
    write_raw(out, "*\n");
    write_raw(out, "*   ");
    write_raw(out, how.output_name);
    write_raw(out, "\n*   Formatted from ");
    write_raw(out, how.input_name);
    write_raw(out, " by Keldrave - ");
    write_raw(out, date_text(how.date));
    write_raw(out, "*\n");
}

// One block: its module line, its length, code bytes and names as stored,
// its framing in the source, and its lines.
failure process_block(run_state& run, std::uint32_t block, std::unique_ptr<std::uint8_t[]>& code,
                      std::vector<name>& names) {
    reader_state& S = run.reader;
    output& console = run.console;
    output_buffer& out = run.decoder->out.buffer;
    block_info info;
    if (block > 0) {
        const std::string_view procedure = name_text(run.procedure_names[block - 1]);
        info.name = procedure;
        print(console, "         <Module ");
        print(console, procedure);
        print(console, " ");
        write_raw(out, "\n\nPROCEDURE ");
        write_raw(out, procedure);
        write_raw(out, "\n");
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
        code = std::make_unique_for_overwrite<std::uint8_t[]>(code_length);
    } catch (const std::bad_alloc&) {
        return fail(run, failure::no_memory_for_code);
    }
    const std::span<std::uint8_t> code_bytes(code.get(), code_length);
    if (const failure f = load_code(S, code_bytes); f != failure::none) return fail(run, f);

    std::uint16_t names_count = 0;
    const failure counted = number_names(S, names_count);
    if (S.trailer_warning) warn(run, warning::trailer);
    if (counted != failure::none) return fail(run, counted);
    print(console, "and ");
    print_number(console, names_count);
    print(console, " names.\n");
    if (!allocate(names, names_count)) return fail(run, failure::no_memory_for_names);
    if (const failure f = load_names(S, names); f != failure::none) return fail(run, f);
    info.code_bytes = code_length;
    info.names = names_count;
    run.outcome.blocks.push_back(std::move(info));

    if (block == 0) write_header_comment(out, run.how);
    decode_block(*run.decoder, code_bytes, names);
    return failure::none;
}

failure process_blocks(run_state& run) {
    std::unique_ptr<std::uint8_t[]> code;
    std::vector<name> names;
    // Counted wider than 16 bits: the loop runs to N inclusive, and N may be 65535.
    const std::uint32_t n = run.reader.procedure_count;
    for (std::uint32_t block = 0; block <= n; ++block) {
        if (const failure f = process_block(run, block, code, names); f != failure::none) return f;
    }
    output_buffer& out = run.decoder->out.buffer;
    write_raw(out, "\n*   EOF ");
    write_raw(out, run.how.output_name);
    // A directory that begins before the last names block ends was read
    // from inside the blocks: the file is cut or damaged.
    const auto size = run.reader.bytes.size();
    if (n > 0 && size && *size - DIRECTORY_ENTRY_BYTES * n < run.reader.bytes.position()) {
        warn(run, warning::directory_misplaced);
    }
    return failure::none;
}

// The run from the file names on; the banner that ends it is the caller's.
failure run_decompile(run_state& run, input& compiled) {
    if (!compiled.open()) return fail(run, failure::cannot_open_input);
    if (const failure f = read_start(run); f != failure::none) return f;
    if (const failure f = open_source(run); f != failure::none) return f;
    try {
        run.decoder = std::make_unique<block_decoder>(&run.source);
    } catch (const std::bad_alloc&) {
        return fail(run, failure::no_memory_for_code);
    }
    const failure f = process_blocks(run);
    // Everything written before a failure stays in the output.
    output_buffer& out = run.decoder->out.buffer;
    flush_output(out);
    const bool finished = run.source.finish();
    if (f != failure::none) return f;
    // A full disk must not pass for a complete source.
    if (out.failed || !finished) return fail(run, failure::cannot_write_output);
    return failure::none;
}

// A string, as an output.
class string_output final : public output {
public:
    explicit string_output(std::string& text) : text_(text) {}
    bool write(std::string_view bytes) override {
        text_.append(bytes);
        return true;
    }

private:
    std::string& text_;
};

}  // namespace

result decompile(input& compiled, const options& how, output& source, output& console) {
    run_state run(compiled, how, source, console);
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

std::string_view version() { return KELDRAVE_VERSION; }

}  // namespace keldrave
