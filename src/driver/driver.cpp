/*
 * Turns a compiled program into source text, one block after another. The run checks its
 * arguments, opens the input before the output, and hands both streams to a pass that reads the
 * procedure directory, goes back to offset 0 and then takes header, code and names in file order.
 * Each block is decoded as soon as its names are loaded, so a failure further on leaves the
 * earlier blocks written. Failures travel up as a status, and the abort display is left to the
 * outermost function.
 */
#include "driver/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/date_text.h"
#include "output/line_writer.h"
#include "reader/reader.h"
#include "reconstruct/decoder_state.h"
#include "reconstruct/line_decoder.h"

namespace keldrave {

std::uint16_t current_procedure = 0;

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

void print_number(std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so 24 characters are enough. to_chars writes no
    // terminator; the text ends at result.ptr.
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    print(std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

// Sizes a buffer for the coming block; false when there is no memory for it.
template <typename T>
bool allocate(std::vector<T>& buffer, std::size_t count) {
    try {
        buffer.assign(count, T{});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Whether `output_name` is the file already open as `in`: opening it for
// writing would empty the only copy of the compiled program.
bool same_file(std::FILE* in, std::string_view input_name, const char* output_name) {
    // Equal names settle it without asking the system. Otherwise device and inode are compared,
    // which also catches links and different paths to one file.
    if (input_name == output_name) return true;
    struct stat in_stat {};
    struct stat out_stat {};
    // An output that does not exist yet fails stat and counts as a different file.
    if (fstat(fileno(in), &in_stat) != 0 || stat(output_name, &out_stat) != 0) return false;
    return in_stat.st_dev == out_stat.st_dev && in_stat.st_ino == out_stat.st_ino;
}

void write_header_comment(std::FILE* out, std::string_view input_name, std::string_view output_name) {
    write_raw(out, "*\n");
    write_raw(out, "*   ");
    write_raw(out, output_name);
    write_raw(out, "\n*   Formatted from ");
    write_raw(out, input_name);
    write_raw(out, " by Keldrave - ");
    write_raw(out, date_text());
    write_raw(out, "*\n");
}

int decompile_blocks(std::FILE* in, std::FILE* out, std::string_view input_name, std::string_view output_name) {
    if (read_number_modules(in) != READ_OK) return EXIT_FAILED;
    // Sizes the name table and bounds the block loop, so entry block - 1 stays inside the table.
    const std::uint16_t n = procedure_count;

    std::vector<name> procedure_names;
    if (n > 0 && !allocate(procedure_names, n)) {
        print("         ...Unable to allocate procedure names buffer.\n");
        return EXIT_FAILED;
    }
    if (load_procedure_names(in, n, procedure_names) != READ_OK) return EXIT_FAILED;
    // A stream that cannot go back (a pipe) would have its header taken from
    // wherever the directory step left it.
    if (std::fseek(in, 0, SEEK_SET) != 0) {
        print_message("Can not position in input file.");
        return EXIT_FAILED;
    }
    if (read_header(in) != READ_OK) return EXIT_FAILED;

    std::vector<std::uint8_t> code;
    std::vector<name> names;
    // Counted wider than 16 bits: the loop runs to N inclusive, and N may be 65535.
    for (std::uint32_t block = 0; block <= n; ++block) {
        // Lossless, since block never exceeds n, which is itself 16 bits wide.
        current_procedure = static_cast<std::uint16_t>(block);
        if (block > 0) {
            // With no names in a block the allocation below is skipped, so without this clearing
            // the previous block's names would reach the decoder.
            code.clear();
            names.clear();
            const std::string_view procedure = name_text(procedure_names[block - 1]);
            print("         <Module ");
            print(procedure);
            print(" ");
            write_raw(out, "\n\nPROCEDURE ");
            write_raw(out, procedure);
            write_raw(out, "\n");
        } else {
            print("\n         ");
            print(input_name);
            print(" ");
        }

        const std::uint16_t stored_length = read_length(in);
        if (stored_length == 0) return EXIT_FAILED;
        // The length counts its own two bytes; 1 cannot be a block.
        if (stored_length == 1) {
            print_message("Malformed code block length.");
            return EXIT_FAILED;
        }
        // A stored length of 10 means 8 bytes of code; 2 means none, and the block is still
        // processed.
        const auto code_length = static_cast<std::uint16_t>(stored_length - 2);
        print("contains ");
        print_number(code_length);
        print(" bytes ");
        if (!allocate(code, code_length)) {
            print("         ...Unable to allocate code buffer.\n");
            return EXIT_FAILED;
        }
        if (load_code(in, code_length, code) != READ_OK) return EXIT_FAILED;

        const std::int16_t names_count = number_names(in);
        // Tested before the casts to unsigned types below, where a negative count would turn into
        // a huge one.
        if (names_count < 0) return EXIT_FAILED;
        print("and ");
        print_number(static_cast<std::uint64_t>(names_count));
        print(" names.\n");
        if (names_count > 0 && !allocate(names, static_cast<std::size_t>(names_count))) {
            print("         ...Unable to allocate names buffer.\n");
            return EXIT_FAILED;
        }
        if (load_names(in, names_count, names) != READ_OK) return EXIT_FAILED;

        // Written only once the main program's code and names have loaded, so a failure before
        // that leaves the output without this heading.
        if (block == 0) write_header_comment(out, input_name, output_name);
        reset_block_state();
        decode_block(out, code, names);
    }
    // Reached only after all n + 1 blocks, so an output without this line comes from a run that
    // stopped early.
    write_raw(out, "\n*   EOF ");
    write_raw(out, output_name);
    return EXIT_OK;
}

}  // namespace

// Wraps the block pass so that its many early returns all go through one flush.
int decompile(std::FILE* in, std::FILE* out, std::string_view input_name, std::string_view output_name) {
    const int status = decompile_blocks(in, out, input_name, output_name);
    // Everything written before a failure stays in the output.
    flush_output(nullptr);
    return status;
}

int run(int argc, char** argv) {
    // Clearing the screen only means something on a terminal; pipes and logs
    // get a clean transcript.
    if (console == stdout && isatty(fileno(stdout))) print("\x1b[H\x1b[2J");
    print("\n");
    print("         F O X B A S E   D E C O M P I L E R \n\n");
    print("         ___________________________________ \n\n");
    // The program's own name counts as an argument, so two file names make three.
    if (argc != 3) {
        print("\n\n");
        print("         Specify both an input file and an output file.\n");
        display_syntax();
        display_abort();
        return EXIT_FAILED;
    }
    const std::string_view input_name = argv[1];
    const std::string_view output_name = argv[2];
    print("\n");
    print("         Input  : ");
    print(input_name);
    print("\n\n");
    print("         Output : ");
    print(output_name);
    print("\n");

    file_handle in(std::fopen(argv[1], "rb"));
    if (!in) {
        print("         Can not open input file.\n\n\n");
        display_abort();
        return EXIT_FAILED;
    }
    // Has to come before the output is opened, because mode "wb" empties an existing file at once.
    if (same_file(in.get(), input_name, argv[2])) {
        print("         Input and output are the same file.\n\n\n");
        display_abort();
        return EXIT_FAILED;
    }
    file_handle out(std::fopen(argv[2], "wb"));
    if (!out) {
        print("         Can not open output file.\n\n\n");
        display_abort();
        return EXIT_FAILED;
    }

    if (decompile(in.get(), out.get(), input_name, output_name) != EXIT_OK) {
        // The output keeps everything written before the failure.
        display_abort();
        return EXIT_FAILED;
    }
    // A full disk must not pass for a complete source.
    const bool written = std::fflush(out.get()) == 0 && std::ferror(out.get()) == 0;
    // Closing can still report a failed write, so its result is checked too. release() gives up
    // ownership first, which keeps the deleter from closing the stream again; if the flush failed,
    // the deleter does the closing.
    if (!written || std::fclose(out.release()) != 0) {
        print("         Can not write output file.\n\n\n");
        display_abort();
        return EXIT_FAILED;
    }
    print("\n");
    print("\n         K E L D R A V E  execution complete \n\n");
    print("         ___________________________________ \n\n");
    return EXIT_OK;
}

}  // namespace keldrave
