// Keldrave: compiled FoxBASE programs (.fox) back into FoxBASE source (.prg).
//
// The library does what the command does, byte for byte: decompile() is
// `keldrave INPUT OUTPUT` (it reads the compiled program, writes its source
// and prints the console transcript, without the screen clear), list() is
// `keldrave --list FILE` and salvage() is `keldrave --salvage INPUT OUTPUT`.
// Every run keeps its state in objects of its own, so runs may go on side
// by side on several threads. None of them throws: lack of memory is a
// failure like any other.
//
//     std::string source, console;
//     keldrave::options how{.input_name = "menu.fox", .output_name = "menu.prg"};
//     keldrave::result r = keldrave::decompile(bytes, how, source, console);
//     if (r.status != keldrave::status_complete) std::cerr << r.message << '\n';
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/batch_plan.h"
#include "keldrave/code_page.h"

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
    // Writes the bytes; false when they could not be written. With jobs
    // above 1 the source is written from worker threads, one at a time and
    // in order; an exception thrown there counts as a failed write.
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

// A string that keeps what is written to it, as an output. A string that
// cannot grow for lack of memory is a write that failed.
class string_output final : public output {
public:
    explicit string_output(std::string& text) : text_(text) {}
    bool write(std::string_view bytes) override {
        try {
            text_.append(bytes);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

private:
    std::string& text_;
};

struct program_facts;
// Told of the records a run decodes; the library's own (fact_gatherer
// below makes the one the application map needs).
class record_observer;

struct options {
    std::string_view input_name;      // the names that the header comment and the transcript show
    std::string_view output_name;
    std::optional<std::time_t> date;  // the header's date, in UTC as SOURCE_DATE_EPOCH gives it;
                                      // absent: the current local time
    unsigned jobs = 1;                // worker threads for the blocks of the file; 1: none
    record_observer* observer = nullptr;  // when set, told of the records decoded (the blocks are
                                          // then decoded on the calling thread)
    std::optional<code_page> page = std::nullopt;  // the program's code page: the text read from
                                      // it goes into the source and the transcript as UTF-8;
                                      // absent: as stored
    bool crlf = false;                // CR LF line ends in the source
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
    no_memory,                // "...Unable to allocate memory." (for anything but the buffers above)
};

// A warning that let the run go on.
enum class warning : std::uint8_t {
    none,
    trailer,              // "...Warning - possible error in trailer."
    directory_misplaced,  // "...Warning - procedure directory does not fit the file."
    undefined_bytes,      // "...Warning - bytes that the code page leaves undefined are written as U+FFFD."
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
// Never throws: a lack of memory ends the run with one of the no_memory
// failures, everything written until then kept in `source`.
result decompile(std::span<const unsigned char> compiled, const options& how, std::string& source,
                 std::string& console);

// The streaming form the command itself uses: memory stays bounded whatever
// the size of the input and of the source. Never throws either, unless an
// input or output of the caller's does; with `jobs` above 1, blocks are
// decoded in order on the calling thread when no worker can be started.
result decompile(input& compiled, const options& how, output& source, output& console);

struct list_result {
    int status = status_failed;  // the classic run's status on the same bytes (0 or 12), or 12
                                 // when the listing could not be written or the input not read
    keldrave::failure failure = failure::none;  // the classic run's failure on the same bytes
};

// Writes a listing of the compiled program to `listing`, record by record,
// for a file that may be damaged; what `keldrave --list FILE` writes.
//
// A line record's line starts with its offset in the file as hex digits,
// as many as the file's size needs and at least six, the same for every
// line of one listing, and a blank; then its bytes in hex, eight to a line,
// then the decoded line as the classic run writes it; the lines behind it
// start with blanks. Damage is marked on lines that start with "!! ", where
// it is met, and the listing goes on as far as the bytes allow. No other
// line starts with that many hex digits and a blank. The input must know
// its size and be able to go back to its start; it is read one block at a
// time, so memory stays bounded whatever its size.
list_result list(input& compiled, output& listing);
list_result list(std::span<const unsigned char> compiled, std::string& listing);
// The same with the decoded text and the names read in code page `page`
// and written as UTF-8 (absent: as stored).
list_result list(input& compiled, output& listing, std::optional<code_page> page);

struct salvage_result {
    int status = status_failed;      // 0: the file was whole; 12: anything was lost, or nothing could be salvaged
    std::string message;             // the transcript's last message, trimmed of its blanks and dots
    std::size_t blocks_whole = 0;    // blocks decoded with all their code bytes and names
    std::size_t blocks_in_part = 0;  // blocks decoded without some of their code bytes or names
};

// Recovers the source of a compiled program that may be damaged; what
// `keldrave --salvage INPUT OUTPUT` writes and prints.
//
// The blocks are found by walking the container from offset 34, each
// directly behind the previous names block; the walk takes the blocks the
// header counts, and whole blocks behind them while they end before the
// directory. The directory gives the procedures their names only where it
// lies behind the last block, describes exactly the blocks found and holds
// names that begin with a printable byte; otherwise block k becomes
// procedure_k and the transcript says so. A block cut by the end of the file
// has its complete records decoded (names that are lost come out as
// "?NAME?") and a comment line that says what is missing; the walk ends
// there, as it ends at a stored length of 0 or 1 and at a damaged names
// block. Bytes below 0x20 in a name are written as '?'.
//
// A whole file gives exactly the classic run's source, status 0. Anything
// lost gives status 12. A file whose header is not sound gives status 12
// and leaves `source` unopened. The input is walked twice, one block at a
// time (the directory's use is decided before the first block is written):
// it must know its size and be able to go back to its start.
salvage_result salvage(input& compiled, const options& how, output& source, output& console);
salvage_result salvage(std::span<const unsigned char> compiled, const options& how, std::string& source,
                       std::string& console);

// The short text of a failure or a warning, as a batch line and a result
// show it: the console text trimmed of its blanks and dots ("Unexpected end
// of file"), or for the two failures that the console ends without a
// message, what happened ("Code block length of 0", "Names count of 32768
// or more"); empty for none.
std::string_view describe(failure why);
std::string_view describe(warning what);

// The library's version, "1.0.0".
std::string_view version();

// ---- The application map: what calls what, and which files are used ----
//
// A run given a fact_gatherer's observer gathers the facts of one program
// from its decoded lines; map_application puts the facts of several programs
// together as FoxBASE resolves its calls at run time, and map_json,
// map_report and map_dot write the map as the command's --map mode does.
//
//     keldrave::program_facts facts;
//     keldrave::fact_gatherer gatherer(facts);
//     how.observer = gatherer.observer();
//     keldrave::result r = keldrave::decompile(bytes, how, source, console);
//     std::vector<keldrave::mapped_program> programs;
//     programs.push_back({"app/MENU.FOX", "src/MENU.PRG", keldrave::program_status_of(r), std::move(facts)});
//     keldrave::application_map map = keldrave::map_application(std::move(programs));
//     std::string json = keldrave::map_json(map);

enum class call_kind : std::uint8_t {
    do_command,     // DO name, with or without WITH
    name_call,      // a user function called by name in an expression
    set_procedure,  // SET PROCEDURE TO name
};

enum class file_kind : std::uint8_t { database, index, format, report, label, memory, other };

// A line is the 1-based line of the decompiled source file where the
// command's line starts; the header comment and continuation lines count.
// A block is 0 for the main program and k for procedure k.
struct call_fact {
    std::string name;  // as the source writes it
    call_kind kind = call_kind::do_command;
    bool with = false;  // DO ... WITH
    std::uint64_t line = 0;
    std::uint32_t block = 0;
};

struct file_fact {
    std::string name;
    file_kind kind = file_kind::other;
    std::string command;  // "USE", "SET INDEX TO", ...
    std::uint64_t line = 0;
    std::uint32_t block = 0;
};

// A command that names a file or a program by something other than a plain
// name: a macro (&x) or an expression.
struct dynamic_fact {
    std::string command;  // as a file_fact's, or "DO", "SET PROCEDURE TO"
    std::string text;     // the target as the source writes it
    std::uint64_t line = 0;
    std::uint32_t block = 0;
};

// What one program defines, calls and opens, from its decoded lines. A
// program that fails to decode holds what was read before the failure.
struct program_facts {
    std::vector<std::string> procedures;  // from the procedure directory: block k is procedures[k - 1]
    std::vector<call_fact> calls;
    std::vector<file_fact> files;
    std::vector<dynamic_fact> dynamic;
    std::vector<std::string> arrays;  // names a DIMENSION line declares: their name calls are elements
};

// Gathers one program's facts into `facts` (started afresh) while a run
// given its observer in `options::observer` decodes the program.
class fact_gatherer {
public:
    explicit fact_gatherer(program_facts& facts);
    ~fact_gatherer();
    fact_gatherer(const fact_gatherer&) = delete;
    fact_gatherer& operator=(const fact_gatherer&) = delete;

    record_observer* observer() const { return observer_.get(); }

private:
    std::unique_ptr<record_observer> observer_;
};

enum class program_status : std::uint8_t { complete, warning, failed };

// How a run ended, as the map tells it.
program_status program_status_of(const result& r);

struct mapped_program {
    std::string file;    // the compiled file, as the batch run names it
    std::string source;  // the source file its batch run writes
    program_status status = program_status::complete;
    program_facts facts;
    std::string message;  // the failure's or the warning's text
};

enum class target_kind : std::uint8_t {
    procedure,
    program,
    missing,
    array,  // a name call of no procedure or program that is an array a DIMENSION line declares: an element
};

// Where a call goes: procedure `block` of program `program`, or program
// `program` itself, or nowhere.
struct call_target {
    target_kind kind = target_kind::missing;
    std::size_t program = 0;
    std::uint32_t block = 0;
};

struct call_site {
    std::size_t program = 0;
    std::size_t call = 0;      // index into the program's facts.calls
    std::uint64_t line = 0;    // that call's line, as its fact gives it
};

struct missing_program {
    std::string name;  // case-folded
    std::vector<call_site> called_from;
};

// A program (block 0: its main program) or one of its procedures.
struct program_block {
    std::size_t program = 0;
    std::uint32_t block = 0;
};

struct file_use {
    std::string name;  // case-folded
    file_kind kind = file_kind::other;
    std::vector<std::size_t> used_by;  // programs, in their order
};

struct application_map {
    std::vector<mapped_program> programs;
    std::vector<std::vector<call_target>> targets;  // per program, per call of its facts
    std::vector<std::size_t> entry_points;          // programs that no other program calls
    std::vector<missing_program> missing;           // in the order they are first called
    std::vector<program_block> never_called;        // not reached from any entry point
    std::vector<file_use> files_used;               // in the order they are first used
};

// Resolves every call as FoxBASE does when the program runs: a procedure of
// the same program; else a procedure of a program that a SET PROCEDURE TO
// of the application names; else a program whose file name, without its
// extension and case-folded, is the name; else the program is missing.
application_map map_application(std::vector<mapped_program> programs);

// The map as keldrave-map.json (format "keldrave-map", version 1),
// keldrave-map.txt (the readable report) and keldrave-map.dot (the call
// graph for Graphviz).
std::string map_json(const application_map& map);
// The same bytes written to an output as they are made, in pieces, so
// that a large map is never held whole; false when a write failed.
bool write_map_json(const application_map& map, output& to);
bool write_map_report(const application_map& map, output& to);
bool write_map_dot(const application_map& map, output& to);
std::string map_report(const application_map& map);
std::string map_dot(const application_map& map);

}  // namespace keldrave
