// Keldrave: compiled FoxBASE programs (.fox) back into FoxBASE source (.prg).
//
// The library does what the command `keldrave INPUT OUTPUT` does, byte for
// byte: it reads the compiled program, writes its source and prints the
// console transcript (without the screen clear). Every run keeps its state
// in objects of its own, so runs may go on side by side on several threads.
//
//     std::string source, console;
//     keldrave::options how{.input_name = "menu.fox", .output_name = "menu.prg"};
//     keldrave::result r = keldrave::decompile(bytes, how, source, console);
//     if (r.status != keldrave::status_complete) std::cerr << r.message << '\n';
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keldrave {

// Exit status of a run: the command's own.
inline constexpr int status_complete = 0;
inline constexpr int status_failed = 12;

// Where the compiled program is read from.
class input {
public:
    virtual ~input() = default;
    // Makes the input ready to read from its start; false when it cannot be
    // opened (the run then ends with "Can not open input file.").
    virtual bool open() { return true; }
    // Reads up to `into.size()` bytes at the current position; fewer only at
    // the end of the input or on a read error.
    virtual std::size_t read(std::span<unsigned char> into) = 0;
    // Moves to `offset` bytes from the start; false when the input cannot
    // be positioned.
    virtual bool seek(std::uint64_t offset) = 0;
    // The input's size in bytes, or nothing when it cannot be known.
    virtual std::optional<std::uint64_t> size() = 0;
};

// Why an output refused to be opened.
enum class open_refusal : std::uint8_t {
    none,              // opened
    cannot_open,       // "Can not open output file."
    same_file,         // "Input and output are the same file."
    compiled_program,  // "Output file is a compiled program."
};

// Where the source, or the console transcript, goes.
class output {
public:
    virtual ~output() = default;
    // Called once the input's header and directory have been read and found
    // sound, before the first byte is written; a refusal ends the run with
    // nothing written.
    virtual open_refusal open() { return open_refusal::none; }
    // Writes the bytes; false when they could not be written.
    virtual bool write(std::string_view bytes) = 0;
    // Called once at the end of the run; false when what was written could
    // not be made to last (a full disk found on close).
    virtual bool finish() { return true; }
};

// Compiled bytes held in memory, as an input.
class memory_input final : public input {
public:
    explicit memory_input(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::size_t read(std::span<unsigned char> into) override;
    bool seek(std::uint64_t offset) override;
    std::optional<std::uint64_t> size() override { return bytes_.size(); }

private:
    std::span<const unsigned char> bytes_;
    std::size_t position_ = 0;
};

// A string that keeps what is written to it, as an output.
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

struct options {
    std::string_view input_name;      // the names that the header comment and the transcript show
    std::string_view output_name;
    std::optional<std::time_t> date;  // the header's date, in UTC as SOURCE_DATE_EPOCH gives it;
                                      // absent: the current local time
    unsigned jobs = 1;                // worker threads for the blocks of the file; 1: none
};

// Why a run failed.
enum class failure : std::uint8_t {
    none,
    cannot_open_input,
    cannot_open_output,
    same_file,
    output_is_compiled,
    empty_input,              // "...Empty input file."
    unexpected_end_of_input,  // "...Unexpected end of input file." (inside the header)
    unexpected_end,           // "...Unexpected end of file."
    not_compiled,             // "...File is not a compiled Foxbase program."
    shorter_than_directory,   // "...File is shorter than its procedure directory."
    cannot_position,          // "...Can not position in input file."
    zero_block_length,        // a stored block length of 0: no message of its own
    malformed_block_length,   // "...Malformed code block length." (a stored length of 1)
    names_count_too_large,    // a stored names count from 32768 up: no message of its own
    no_memory_for_procedure_names,  // "...Unable to allocate procedure names buffer."
    no_memory_for_code,             // "...Unable to allocate code buffer."
    no_memory_for_names,            // "...Unable to allocate names buffer."
    cannot_write_output,      // "Can not write output file."
};

// A warning that let the run go on.
enum class warning : std::uint8_t {
    none,
    trailer,              // "...Warning - possible error in trailer."
    directory_misplaced,  // "...Warning - procedure directory does not fit the file."
};

// One code block as the transcript's module line shows it.
struct block_info {
    std::string name;         // the input's name for the main program, else the procedure's
    std::uint16_t code_bytes = 0;
    std::uint16_t names = 0;
};

struct result {
    int status = status_failed;          // 0 complete, 12 failed: the command's exit status
    keldrave::failure failure = failure::none;
    keldrave::warning warning = warning::none;  // the first warning of the run
    std::string_view message;            // the failure's or else the warning's console text,
                                         // trimmed of its blanks and dots; empty when none
    std::vector<block_info> blocks;      // the blocks whose names were read
};

// Decompiles the compiled bytes held in memory: `source` receives exactly
// the bytes that `keldrave INPUT OUTPUT` writes to its output file, and
// `console` exactly what it prints, for every input, damaged or not.
result decompile(std::span<const unsigned char> compiled, const options& how, std::string& source,
                 std::string& console);

// The streaming form the command itself uses: memory stays bounded whatever
// the size of the input and of the source.
result decompile(input& compiled, const options& how, output& source, output& console);

// The console text of a failure or a warning, trimmed of its blanks and dots
// ("Unexpected end of file"); empty for none and the silent failures.
std::string_view describe(failure why);
std::string_view describe(warning what);

// The library's version, "1.0.0".
std::string_view version();

}  // namespace keldrave
