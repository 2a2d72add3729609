// Assembles compiled program files from readable parts for tests, examples,
// the fuzzer's seeds and the benchmarks. The steps follow the container as
// container_walk reads it: `header` for what start() reads in front of the
// blocks (signature and procedure count), then per block `length`, `code`,
// `trailer` and `names` for what next_block() reads, and `directory` for the
// procedure directory that start() finds by its distance from the end.
// Line records are built from items by the functions below the class.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "keldrave/keldrave.h"
#include "reconstruct/line_writer.h"
#include "reader/name.h"
#include "reader/reader.h"

namespace keldrave::test {

using bytes = std::vector<std::uint8_t>;

class fox_builder {
public:
    // The 34-byte file header: signature and procedure count N.
    fox_builder& header(std::uint16_t procedure_count, std::uint8_t signature = SIGNATURE);
    // A stored block length (it counts its own two bytes).
    fox_builder& length(std::uint16_t stored_length);
    // Code bytes of a block.
    fox_builder& code(const bytes& code_bytes);
    // The names block's two trailer bytes and names count.
    fox_builder& trailer(std::uint16_t names_count, std::uint8_t first = TRAILER_FIRST,
                         std::uint8_t second = TRAILER_SECOND);
    // Names of 10 bytes each, padded with zero bytes.
    fox_builder& names(std::initializer_list<std::string_view> list);
    fox_builder& names(const std::vector<std::string>& list);
    // A whole block: length, code bytes, trailer and names.
    fox_builder& block(const bytes& code_bytes, std::initializer_list<std::string_view> list = {});
    fox_builder& block(const bytes& code_bytes, const std::vector<std::string>& list);
    // The procedure directory: one 14-byte entry per name.
    fox_builder& directory(std::initializer_list<std::string_view> list);
    fox_builder& directory(const std::vector<std::string>& list);
    // Any bytes, as they stand.
    fox_builder& raw(const bytes& more);

    const bytes& data() const { return data_; }
    // Writes the file; false when it cannot be written.
    bool write(const std::string& path) const;

private:
    bytes data_;
};

// ---- Line records and code items ----

// A line record: length byte, opcode and the items behind it.
bytes record(std::uint8_t opcode, std::initializer_list<bytes> items = {});
// Several records one after another.
bytes records(std::initializer_list<bytes> list);
// Concatenates items.
bytes join(std::initializer_list<bytes> items);

bytes mark();                                                                 // CODE_MARK
bytes name_item(std::uint16_t index);                                         // CODE_NAME
bytes call_name(std::uint16_t index);                                         // CODE_CALL_NAME
bytes byte_const(std::uint8_t width, std::uint8_t value);                     // CODE_BYTE
bytes word_const(std::uint8_t width, std::uint16_t value);                    // CODE_WORD
bytes double_const(std::uint8_t width, std::uint8_t decimals, double value);  // CODE_DOUBLE
bytes string_const(std::string_view text);                                    // CODE_STRING
bytes code_byte(std::uint8_t one_byte);                                       // a clause, operator or function code
bytes expr(std::initializer_list<bytes> items);                               // CODE_EXPR_BEGIN items CODE_EXPR_END
bytes label(std::uint16_t value);                                             // a CODE_WORD used as a jump label
// A macro line's record: OPCODE_MACRO, the text, and one closing byte.
bytes macro_line(std::string_view text);
// A literal line's record: OPCODE_LITERAL, one leading byte, the text, one closing byte.
bytes literal_line(std::string_view text);

// Runs the library on `input` as the command would on a file in.fox with
// the output out.prg, at the instant 634053909 (Sat Feb 03 14:05:09 1990).
struct run_result {
    int status = 0;
    std::string console;  // the whole transcript, banners included
    std::string output;
    keldrave::result result;
};
run_result run_bytes(const bytes& input);

// Name records as the reader loads them (lower-cased A to Z).
std::vector<name> loaded_names(const std::vector<std::string>& list);

// Decodes one block's code bytes with these names (as stored; the reader's
// lower-casing is applied) from a fresh block state, and returns the text.
std::string decode_records(const bytes& code_bytes, const std::vector<std::string>& names = {});

// A table row's description as a test name: its words joined by underscores.
std::string test_name(std::string_view description);

// A transcript without the banner that ends every run, complete or terminated.
std::string before_banner(const std::string& console);

// An output that keeps what is written to it.
class captured_output final : public output {
public:
    bool write(std::string_view text) override {
        text_.append(text);
        return true;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// A line output whose buffer goes to a captured output.
struct captured_line {
    captured_output out;
    line_writer line{&out};
    // Everything written so far.
    std::string text();
};

}  // namespace keldrave::test
