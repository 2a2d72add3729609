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
#include <system_error>
#include <string>
#include <vector>

#include "run/block_pipeline.h"
#include "run/loaded_block.h"
#include "run/messages.h"
#include "run/shown_path.h"
#include "run/transcript.h"
#include "keldrave/keldrave.h"
#include "output/output_buffer.h"
#include "reader/container_walk.h"
#include "reader/reader.h"
#include "run/source_framing.h"
#include "reconstruct/line_decoder.h"
#include "reconstruct/record_observer.h"
#include "text/converted_output.h"

namespace keldrave {

namespace {

// The source behind an observer, which is shown each text handed to it.
class observed_source final : public output {
public:
    observed_source(output& source, record_observer& observer) : source_(source), observer_(observer) {}
    open_refusal open() override { return source_.open(); }
    bool write(std::string_view bytes) override {
        observer_.handing_on(bytes);
        return source_.write(bytes);
    }
    bool finish() override { return source_.finish(); }

private:
    output& source_;
    record_observer& observer_;
};

// What one run holds: its inputs and outputs, the walk over the container,
// the decoder and what the caller is told at the end.
struct run_state {
    run_state(input& in, const options& o, output& src, output& con, converted_output* c)
        : how(o), source(src), console(con), walk(in), observer(o.observer), converted(c) {}

    const options& how;
    output& source;
    output& console;
    container_walk walk;
    const container_start* start = nullptr;
    record_observer* observer;    // told of the records decoded, when the caller gave one
    converted_output* converted;  // in front of the caller's source with a code page or CR LF, else none
    bool names_replaced = false;  // a procedure name on the console held a byte the code page leaves undefined
    bool text_replaced = false;   // so did the source's text, converted on the workers
    std::unique_ptr<block_decoder> decoder;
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

// The header, the procedure count and the directory, read and checked
// before the output is opened: a file that is no sound compiled program
// leaves the output untouched.
failure read_start(run_state& run) {
    const container_start& s = run.walk.start();
    run.start = &s;
    // A file that ends inside the count is reported, and its header check fails.
    if (s.count_cut) print(run.console, failure_text(failure::unexpected_end));
    // The observer gets the directory once it is read, whatever the header
    // check after it says.
    if (run.observer != nullptr && s.directory_present) {
        // The procedures as the source shows them.
        std::vector<name> shown_names;
        shown_names.reserve(s.directory.size());
        for (const name& entry : s.directory) shown_names.push_back(shown_record(entry));
        run.observer->procedures(shown_names);
    }
    if (s.fault != failure::none) return fail(run, s.fault);
    return failure::none;
}

failure open_source(run_state& run) {
    const failure f = refusal_failure(run.source.open());
    return f == failure::none ? f : fail(run, f);
}

// Whether the walk of a block stopped at `stage` or before it: the kinds of
// damage are listed in the order the block's parts are read.
bool stopped_by(block_damage damage, block_damage stage) { return damage != block_damage::none && damage <= stage; }

// A procedure name as the console shows it: read in the run's code page.
std::string in_page(run_state& run, std::string_view procedure) {
    std::string text;
    if (!append_utf8(text, procedure, *run.how.page)) run.names_replaced = true;
    return text;
}

// One block as stored: its module line on the console, its length, code
// bytes and names, and the source text that frames it. After a failure the
// framing holds what the source shows of the block.
failure read_block(run_state& run, std::uint32_t k, loaded_block& loaded) {
    output& console = run.console;
    walked_block& b = loaded.block;
    std::string& framing = loaded.framing;
    block_info info;
    framing.clear();
    if (k > 0) {
        const std::string procedure = shown_name(run.start->directory[k - 1]);
        info.name = run.how.page ? in_page(run, procedure) : procedure;
        print(console, "         <Module ");
        print(console, info.name);
        print(console, " ");
        append_procedure_line(framing, procedure);
    } else {
        info.name = run.how.input_name;
        print(console, "\n         ");
        print(console, run.how.input_name);
        print(console, " ");
    }

    run.walk.next_block(b);
    const failure f = damage_of(b.damage).classic;
    if (stopped_by(b.damage, block_damage::malformed_length)) return fail(run, f);
    print(console, "contains ");
    print_number(console, b.code_length);
    print(console, " bytes ");
    if (stopped_by(b.damage, block_damage::cut_in_code)) return fail(run, f);
    if (b.trailer_warning()) warn(run, warning::trailer);
    if (stopped_by(b.damage, block_damage::names_count_too_large)) return fail(run, f);
    print(console, "and ");
    print_number(console, b.names_count);
    print(console, " names.\n");
    if (!b.whole()) return fail(run, f);
    info.code_bytes = b.code_length;
    info.names = b.names_count;
    run.outcome.blocks.push_back(std::move(info));

    if (k == 0) append_header_comment(framing, run.how.output_name, run.how.input_name, run.how.date);
    return failure::none;
}

// After the last block: the directory that begins before the last names
// block ends was read from inside the blocks, so the file is cut or damaged.
void check_directory(run_state& run) {
    const container_start& s = *run.start;
    if (s.directory_present && s.directory_offset < run.walk.position()) warn(run, warning::directory_misplaced);
}

// The blocks one after another on this thread.
failure decode_in_order(run_state& run) {
    output_buffer& out = run.decoder->out.sink.buffer;
    loaded_block loaded;
    // Counted wider than 16 bits: the loop runs to N inclusive, and N may be 65535.
    const std::uint32_t n = run.start->procedure_count;
    failure f = failure::none;
    for (std::uint32_t k = 0; k <= n && f == failure::none; ++k) {
        f = read_block(run, k, loaded);
        // The header comment comes first in the source; its names are file
        // names, already UTF-8.
        if (k == 0 && run.converted != nullptr) run.converted->keep_next(loaded.framing.size());
        write_raw(out, loaded.framing);
        if (f != failure::none) break;
        if (run.observer != nullptr) {
            run.observer->begin_block(*run.decoder, loaded.block.code(), loaded.block.names, k);
            decode_block(*run.decoder, loaded.block.code(), loaded.block.names, *run.observer);
        } else {
            decode_block(*run.decoder, loaded.block.code(), loaded.block.names);
        }
    }
    if (f == failure::none) {
        const std::string end = end_comment(run.how.output_name);
        if (run.converted != nullptr) {
            // A file name, already UTF-8: everything in front of it goes first.
            flush_output(out);
            run.converted->keep_next(end.size());
        }
        write_raw(out, end);
        check_directory(run);
    }
    // Everything written before a failure stays in the output.
    flush_output(out);
    if (out.failed) run.write_failed = true;
    return f;
}

// The blocks read here in storage order and decoded on workers.
failure decode_side_by_side(run_state& run, block_pipeline& pipeline) {
    const std::uint32_t n = run.start->procedure_count;
    failure f = failure::none;
    std::string tail;
    for (std::uint32_t k = 0; k <= n; ++k) {
        loaded_block loaded;
        f = read_block(run, k, loaded);
        if (f != failure::none) {
            tail = std::move(loaded.framing);
            break;
        }
        // The header comment's file names are kept as they are.
        if (k == 0 && run.converted != nullptr) pipeline.keep_first(loaded.framing.size());
        pipeline.add(std::move(loaded));
    }
    if (f == failure::none) {
        tail = end_comment(run.how.output_name);
        check_directory(run);
    }
    if (run.converted != nullptr) {
        // The workers convert the blocks' text; the tail follows once
        // everything in front of it is out, the end comment's name, a file
        // name, kept as it is.
        if (!pipeline.finish({})) run.write_failed = true;
        if (pipeline.replaced()) run.text_replaced = true;
        if (f == failure::none) run.converted->keep_next(tail.size());
        if (!tail.empty() && !run.converted->write(tail)) run.write_failed = true;
        return f;
    }
    if (!pipeline.finish(tail)) run.write_failed = true;
    return f;
}

// The workers for the blocks, or none when they cannot be had: the blocks
// are then decoded on this thread, to the same source. With a conversion
// the workers write to the output behind it, and convert themselves.
std::unique_ptr<block_pipeline> start_workers(output& source, unsigned jobs, const converted_output* converted) {
    try {
        if (converted != nullptr) {
            return std::make_unique<block_pipeline>(converted->target(), jobs, &converted->conversion());
        }
        return std::make_unique<block_pipeline>(source, jobs);
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {}
    return nullptr;
}

// The run from the file names on; the banner that ends it is the caller's.
failure run_decompile(run_state& run, input& compiled) {
    if (!compiled.open()) return fail(run, failure::cannot_open_input);
    if (const failure f = read_start(run); f != failure::none) return f;
    if (const failure f = open_source(run); f != failure::none) return f;
    failure f = failure::none;
    std::unique_ptr<block_pipeline> pipeline;
    if (run.how.jobs > 1 && run.start->procedure_count > 0 && run.observer == nullptr) {
        pipeline = start_workers(run.source, run.how.jobs, run.converted);
    }
    if (pipeline) {
        f = decode_side_by_side(run, *pipeline);
    } else {
        run.decoder = std::make_unique<block_decoder>(&run.source);
        f = decode_in_order(run);
    }
    const bool finished = run.source.finish();
    if (run.names_replaced || run.text_replaced || (run.converted != nullptr && run.converted->replaced())) {
        warn(run, warning::undefined_bytes);
    }
    if (f != failure::none) return f;
    // A full disk must not pass for a complete source.
    if (run.write_failed || !finished) return fail(run, failure::cannot_write_output);
    return failure::none;
}

}  // namespace

namespace {

// The run's failure for lack of memory, where its state could not be kept:
// the console is told if it can be.
result out_of_memory(output& console) {
    result r;
    r.failure = failure::no_memory;
    r.message = describe(r.failure);
    try {
        print(console, failure_text(r.failure));
        display_abort(console);
    } catch (const std::bad_alloc&) {}
    return r;
}

}  // namespace

result decompile(input& compiled, const options& given, output& source, output& console) {
    try {
        // Control characters in the file names are shown as '?' wherever the
        // names go.
        const shown_options shown(given);
        const options& how = shown.how();
        // A code page or CR LF line ends put a conversion in front of the
        // source.
        std::optional<converted_output> converted;
        if (how.page || how.crlf) converted.emplace(source, how.page, how.crlf);
        output& target = converted ? static_cast<output&>(*converted) : source;
        // An observer sees the text on its way to the source, in front of
        // its conversion, as it reads the decoder's own text.
        std::optional<observed_source> observed;
        if (how.observer != nullptr) observed.emplace(target, *how.observer);
        run_state run(compiled, how, observed ? static_cast<output&>(*observed) : target, console,
                      converted ? &*converted : nullptr);
        display_opening(console, how);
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
    } catch (const std::bad_alloc&) {
        return out_of_memory(console);
    }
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
