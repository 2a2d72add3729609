#include "reconstruct/line_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>

#include "output/line_sink.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/expression_rebuilder.h"
#include "reconstruct/item_walk.h"
#include "reconstruct/line_writer.h"
#include "reconstruct/macro_text.h"
#include "reconstruct/token_writer.h"
#include "vocabulary/clauses.h"
#include "vocabulary/code_classes.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::size_t MACRO_SIZE = 257;

// The clause words in padded slots, row for row with their table: each is
// written in one move.
template <std::size_t N>
constexpr std::array<padded_text, N> padded_words(const std::array<keyword, N>& table) {
    std::array<padded_text, N> words{};
    for (std::size_t k = 0; k < N; ++k) words[k] = pad(table[k].word);
    return words;
}

constexpr auto CLAUSE_WORDS = padded_words(clause_table);

// One line record as the decoder sees it: position 0 is the opcode, and only
// the first `available` positions lie within the loaded block.
struct record_view {
    const std::uint8_t* bytes;
    std::size_t length;     // the record's length byte L
    std::size_t available;  // positions before the block's end
    std::span<const name> names;
};

// How a line opens, by its opcode: what is written in front of its items.
enum class line_opening : std::uint8_t {
    unidentified,  // no command row: a line break even before a block's first line, then UNIDENTIFIED
    bare,          // no word, and nothing at all on a block's first line
    macro,         // a line break only: the macro's text is indented as it is written
    literal,       // the indentation only: the characters follow unchanged
    command,       // the indentation and the command word
};

// What a line's opcode alone decides: how the line opens, the level it is
// written at and the change it makes to the level of the lines behind it
// (by the control structure it opens, divides or closes), and the flags of
// its items. One row is read per record; a row of a power-of-two size is
// found with a shift.
struct alignas(32) opcode_row {
    padded_text word;  // the command word of a command line
    line_opening opening = line_opening::unidentified;
    std::int8_t write_offset = 0;  // the line is written at the level in force plus this
    std::int8_t change = 0;        // added to the level in force when the record ends
    bool label = false;            // its CODE_WORD items outside an expression are labels
    bool do_line = false;
    bool blanks = true;  // blanks_between_operands
};
static_assert(sizeof(opcode_row) == 32);

constexpr std::array<opcode_row, 256> OPCODE_ROWS = [] {
    std::array<opcode_row, 256> rows{};
    for (std::size_t code = 0; code < rows.size(); ++code) {
        const auto opcode = static_cast<std::uint8_t>(code);
        opcode_row& row = rows[code];
        if (const auto k = command_index[opcode]; k < 0) {
            row.opening = line_opening::unidentified;
        } else if (opcode == OPCODE_BARE) {
            row.opening = line_opening::bare;
        } else if (opcode == OPCODE_MACRO) {
            row.opening = line_opening::macro;
        } else if (opcode == OPCODE_LITERAL) {
            row.opening = line_opening::literal;
        } else {
            row.opening = line_opening::command;
            row.word = pad(command[static_cast<std::size_t>(k)].word);
        }
        row.do_line = opcode == OPCODE_DO;
        row.blanks = blanks_between_operands(opcode);
    }
    for (const std::uint8_t opcode : {OPCODE_CASE, OPCODE_ELSE, OPCODE_OTHERWISE}) rows[opcode].write_offset = -1;
    rows[OPCODE_ENDCASE].write_offset = -2;
    rows[OPCODE_ENDCASE].change = -2;
    for (const std::uint8_t opcode : {OPCODE_ENDDO, OPCODE_ENDIF}) {
        rows[opcode].write_offset = -1;
        rows[opcode].change = -1;
    }
    rows[OPCODE_IF].change = 1;
    for (const std::uint8_t opcode : {OPCODE_CASE, OPCODE_ELSE, OPCODE_IF, OPCODE_OTHERWISE}) rows[opcode].label = true;
    return rows;
}();

// The body of a literal or a macro line is told by the opening of its row.
static_assert(OPCODE_ROWS[OPCODE_LITERAL].opening == line_opening::literal &&
              OPCODE_ROWS[OPCODE_MACRO].opening == line_opening::macro);

// Sets the per-line flags and the indentation of the coming line, and the
// change that its record makes to the level.
void set_line(line_state& s, line_writer& o, std::uint8_t opcode, const opcode_row& row) {
    o.command_opcode = opcode;
    o.blanks_between_operands = row.blanks;
    o.token_flag = false;
    s.do_flag = row.do_line;
    s.skip_label_flag = row.label;
    s.indent_change = row.change;
    o.sink.indent_write_level = add16(s.indent_level, row.write_offset);
}

// open_line for a block's first line and for the lines without a command
// word.
void open_other_line(line_writer& o, const opcode_row& row, bool first_line) {
    switch (row.opening) {
        case line_opening::command:
            indent(o.sink);
            put_continued(o.sink, padded_view(row.word));
            o.last_write = write_class::command_word;
            return;
        case line_opening::unidentified:
            break_line(o.sink);
            put_continued(o.sink, std::string_view("UNIDENTIFIED"));
            o.last_write = write_class::command_word;
            return;
        case line_opening::bare:
            if (!first_line) break_line(o.sink);
            o.last_write = write_class::bare;
            return;
        case line_opening::literal:
            // A literal line is a line of a TEXT block, printed as it stands:
            // no word, no indentation at any level, never continued.
            if (!first_line) write_raw(o.sink.buffer, "\n");
            o.sink.line_length = 0;
            o.last_write = write_class::command_word;
            return;
        case line_opening::macro:
            if (!first_line) write_raw(o.sink.buffer, "\n");
            o.last_write = write_class::command_word;
            return;
    }
}

// Writes the line break (but before a block's first line), the indentation
// and the command word. Most lines are command lines behind the first.
void open_line(line_writer& o, const opcode_row& row, bool first_line) {
    if (row.opening == line_opening::command && !first_line) [[likely]] {
        break_line_and_put(o.sink, row.word);
        o.last_write = write_class::command_word;
        return;
    }
    open_other_line(o, row, first_line);
}

// The characters of a literal line, unchanged and never continued.
void write_literal(line_writer& o, const record_view& r) {
    // Positions 2 to L-2, those within the block; zero bytes are left out.
    const std::size_t end = std::min(r.length > 0 ? r.length - 1 : 0, r.available);
    const auto* text = reinterpret_cast<const char*>(r.bytes);
    std::size_t p = 2;
    while (p < end) {
        const void* zero = std::memchr(text + p, 0, end - p);
        const std::size_t run_end =
            zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : end;
        write_raw(o.sink.buffer, std::string_view(text + p, run_end - p));
        p = run_end + 1;
    }
}

// Whether `text` begins with the keyword `word`, in either case.
constexpr bool starts_with_keyword(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower_name_byte(static_cast<unsigned char>(text[i])) !=
            lower_name_byte(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}

// Whether a name may go on with `c`: past the word's end, a letter, digit
// or underscore would make it another word.
constexpr bool continues_name(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a macro text opens a loop: DO, one or more blanks, then WHIL or
// WHILE as a whole word, in either case.
constexpr bool opens_macro_loop(std::string_view text) {
    if (!starts_with_keyword(text, "DO ")) return false;
    const std::size_t word = text.find_first_not_of(' ', 2);
    if (word == std::string_view::npos) return false;
    const std::string_view rest = text.substr(word);
    for (const std::string_view keyword : {std::string_view("WHILE"), std::string_view("WHIL")}) {
        if (starts_with_keyword(rest, keyword) &&
            (rest.size() == keyword.size() || !continues_name(rest[keyword.size()])))
            return true;
    }
    return false;
}

// A macro line: its stored text, without the CODE_WORD groups embedded in
// it, written word by word with single blanks between the words.
void write_macro(line_state& s, line_writer& o, const record_view& r) {
    std::array<char, MACRO_SIZE> macro;  // only its first `length` characters are read
    std::size_t length = 0;
    read_macro_text(r.bytes, r.length, r.available, [&](char c) { macro[length++] = c; });
    const std::string_view text(macro.data(), length);

    if (starts_with_keyword(text, "IF ") || opens_macro_loop(text)) {
        s.indent_change = 1;
    } else if (starts_with_keyword(text, "CASE")) {
        o.sink.indent_write_level = add16(o.sink.indent_write_level, -1);
        s.indent_change = 0;
    }
    indent(o.sink);

    std::size_t start = text.find_first_not_of(' ');
    bool first_word = true;
    while (start != std::string_view::npos) {
        const std::size_t end = macro_piece_end(text, start);  // blanks in a quoted string stay
        if (!first_word) {
            put_continued(o.sink, std::string_view(" "));
        }
        put_continued(o.sink, text.substr(start, end - start));
        first_word = false;
        start = text.find_first_not_of(' ', end);
    }
}

// A clause keyword outside an expression: the clause-list comma is written
// without a blank in front.
void write_clause(line_writer& o, std::int16_t row, std::uint8_t clause) {
    const write_class what = clause == CLAUSE_LIST_COMMA ? write_class::comma : write_class::clause;
    write_spaced(o, what, CLAUSE_WORDS[static_cast<std::size_t>(row)]);
}

// The items of an expression from its begin code on: they are gathered up
// to its end code, where the expression is written; a second begin code
// restarts it. Returns the position behind the end code, or a position at
// or past `end` when the record ends first or an item would run past the
// block, with the expression left unwritten.
std::size_t walk_expression(block_decoder& d, const record_view& r, std::size_t position, std::size_t end) {
    line_writer& o = d.out;
    for (;;) {
        o.token_flag = true;
        begin_expression(d.expression);
        o.current_exp = add16(o.current_exp, 1);
        position = gather_elements(d.expression, r.bytes, position + 1, end, r.available, r.names);
        if (position >= end) return position;
        if (r.bytes[position] == CODE_EXPR_END) break;
    }
    write_expression(d.expression, o);
    o.token_flag = false;
    return position + 1;
}

// The code items of a record, in stored order. An item may run past the
// record's end (it is read whole and ends the record) but never past the
// block's: such an item is not written. `Within` is items_within for the
// record: its items are then measured without a bound check.
template <bool Within>
[[gnu::always_inline]] inline void walk_items(block_decoder& d, const record_view& r, std::size_t end) {
    line_writer& o = d.out;
    line_state& s = d.line;
    const std::uint8_t* const stop = r.bytes + end;
    walk_record_items<Within>(
        r.bytes + 1, stop, r.bytes + r.available,
        [&](const std::uint8_t* item, const code_row kind, const std::uint8_t* next) -> const std::uint8_t* {
            const std::uint8_t b = *item;
            switch (kind.outside) {
                case item_action::none: break;
                case item_action::begin: {
                    // Its one byte lies before the record's end.
                    const std::size_t after = walk_expression(d, r, static_cast<std::size_t>(item - r.bytes), end);
                    return after >= end ? stop : r.bytes + after;
                }
                case item_action::token: write_token(o, item, r.names); break;
                case item_action::word:
                    // A CODE_WORD on a label line is no source text.
                    if (!s.skip_label_flag) write_token(o, item, r.names);
                    break;
                case item_action::clause: write_clause(o, kind.clause, b); break;
                case item_action::clause_twin: write_clause(o, clause_row(b, o.command_opcode), b); break;
                case item_action::clause_do:
                    if (s.do_flag) s.indent_change = b == CLAUSE_CASE ? 2 : 1;
                    write_clause(o, kind.clause, b);
                    if (s.do_flag) s.skip_label_flag = true;
                    break;
            }
            return next;
        });
}

// Most records lie well inside their block: their walk has no bound checks.
void decode_items(block_decoder& d, const record_view& r) {
    const std::size_t end = std::min(r.length, r.available);
    if (items_within(end, r.available)) [[likely]] {
        walk_items<true>(d, r, end);
    } else {
        walk_items<false>(d, r, end);
    }
}

// Decodes the record at `record_at`, a record behind the block's first when
// `first_line` is false, and returns where the next record starts. A length
// byte with no opcode behind it within the block writes nothing.
inline std::size_t decode_one(block_decoder& d, std::span<const std::uint8_t> code, std::size_t record_at,
                              bool first_line, std::span<const name> names) {
    line_writer& o = d.out;
    line_state& s = d.line;
    const std::size_t command_length = code[record_at];
    if (record_at + 1 >= code.size()) return code.size();  // the opcode would lie past the block
    const std::uint8_t opcode = code[record_at + 1];
    const opcode_row& row = OPCODE_ROWS[opcode];
    set_line(s, o, opcode, row);
    open_line(o, row, first_line);

    const record_view r{code.data() + record_at + 1, command_length, code.size() - (record_at + 1), names};
    if (row.opening == line_opening::literal) {
        write_literal(o, r);
    } else if (row.opening == line_opening::macro) {
        write_macro(s, o, r);
    } else {
        decode_items(d, r);
    }
    s.indent_level = add16(s.indent_level, s.indent_change);
    return record_at + command_length + 1;
}

}  // namespace

void begin_block(block_decoder& d) {
    reset_line_writer(d.out);
    reset_line_state(d.line);
}

std::size_t decode_record(block_decoder& d, std::span<const std::uint8_t> code, std::size_t at, bool first_line,
                          std::span<const name> names) {
    if (at >= code.size()) return code.size();
    return decode_one(d, code, at, first_line, names);
}

namespace {

// Does nothing: the plain decode watches no record.
struct no_observer {
    static bool picks(std::span<const std::uint8_t>, std::size_t) { return false; }
    void before_record(std::size_t) {}
    void after_record(std::size_t, bool) {}
};

// An observer with the records it is told of: the test of a record is
// inline, the calls are made only for the records it picks.
class selective_observer {
public:
    explicit selective_observer(record_observer& to) : chosen_(to.chosen()), to_(to) {}

    // Whether the record at `at` is told: a record with no opcode within
    // the block is not.
    bool picks(std::span<const std::uint8_t> code, std::size_t at) {
        if (at + 1 >= code.size()) return false;
        const record_choice choice = chosen_.by_opcode[code[at + 1]];
        if (choice != record_choice::holding_byte) return choice == record_choice::every;
        // Every item begins before the record's end, an item that runs past
        // it too. The byte found last may lie in front of this record: the
        // search goes on from behind the opcode, up to the block's end. A
        // byte found lies within the block, so it lies before the record's
        // end exactly when it lies before the end its length gives.
        const std::size_t from = at + 2;
        if (next_byte_ < from) {
            const void* found = std::memchr(code.data() + from, chosen_.byte, code.size() - from);
            next_byte_ = found != nullptr
                             ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - code.data())
                             : NOT_FOUND;
        }
        return next_byte_ < at + 1 + code[at];
    }
    void before_record(std::size_t at) { to_.before_record(at); }
    void after_record(std::size_t at, bool first_line) { to_.after_record(at, first_line); }

private:
    const record_selection& chosen_;
    record_observer& to_;
    static constexpr std::size_t NOT_FOUND = std::numeric_limits<std::size_t>::max();
    std::size_t next_byte_ = 0;  // where the byte stands next, from the last search's start on
};

template <typename Observer>
[[gnu::always_inline]] inline void walk_block(block_decoder& d, std::span<const std::uint8_t> code,
                                              std::span<const name> names, Observer& observer) {
    begin_block(d);
    // Positions are kept wider than 16 bits so that a record near the end of
    // a full block cannot wrap the walk back to its start.
    std::size_t record_at = 0;
    bool first_line = true;
    while (record_at < code.size()) {
        // Most records are not told: their walk is the plain one.
        const bool told = observer.picks(code, record_at);
        if (told) [[unlikely]]
            observer.before_record(record_at);
        const std::size_t next = decode_one(d, code, record_at, first_line, names);
        if (told) [[unlikely]]
            observer.after_record(record_at, first_line);
        record_at = next;
        first_line = false;
    }
}

}  // namespace

// The walk of a block's records and everything it calls per record and per
// item form one routine: most of them are small, and called for every item.
[[gnu::flatten]] void decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names) {
    no_observer none;
    walk_block(d, code, names, none);
}

[[gnu::flatten]] void decode_block(block_decoder& d, std::span<const std::uint8_t> code, std::span<const name> names,
                                   record_observer& observer) {
    selective_observer picking(observer);
    walk_block(d, code, names, picking);
}

}  // namespace keldrave
