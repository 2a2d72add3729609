#include "map/record_facts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "reconstruct/code_stream.h"
#include "reconstruct/item_walk.h"
#include "reconstruct/macro_text.h"
#include "reconstruct/token_writer.h"
#include "vocabulary/file_commands.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

struct record_pieces {
    record_pieces(std::uint8_t code, std::vector<piece>& list) : opcode(code), pieces(list) { pieces.clear(); }

    std::uint8_t opcode = 0;
    bool known = false;  // the command is known (a macro line's first word may be none)
    bool macro = false;
    std::vector<piece>& pieces;
};

// The name an item names, as every mode writes it: the reader keeps names as
// they are shown.
std::string_view item_name(std::span<const name> names, const std::uint8_t* item) {
    return name_at(names, read_u16(item + 1));
}

void add_operand(std::vector<piece>& pieces, std::string_view text, bool plain) {
    if (!pieces.empty() && pieces.back().type == piece_type::operand) {
        // Operand items side by side form one operand, which is then no
        // plain name.
        piece& last = pieces.back();
        if (!text.empty()) {
            if (!last.text.empty()) last.text += ' ';
            last.text += text;
        }
        last.plain = false;
        return;
    }
    pieces.push_back({piece_type::operand, NO_CLAUSE, std::string(text), plain});
}

void add_name_call(program_facts& facts, std::uint8_t opcode, std::string_view text, const record_place& place) {
    if (opcode == OPCODE_DIMENSION) {
        if (std::find(facts.arrays.begin(), facts.arrays.end(), text) == facts.arrays.end()) {
            facts.arrays.emplace_back(text);
        }
        return;
    }
    facts.calls.push_back({std::string(text), call_kind::name_call, false, place.line, place.block});
}

// The items of a compiled record, as the decoder walks them: an item may
// run past the record's end (it is read whole and ends the record) but not
// past the block's; an expression is written only when its end code is met,
// and a second begin code starts it afresh. The name calls of the written
// expressions and of the items outside them go straight into `facts`. The
// pieces are made only when `with_pieces`: a line that names no file needs
// none.
void read_items(record_pieces& r, bool with_pieces, const std::uint8_t* bytes, std::size_t length,
                std::size_t available, std::span<const name> names, const record_place& place, program_facts& facts,
                std::vector<std::string>& expression_calls) {
    const std::size_t end = std::min(length, available);
    expression_calls.clear();
    bool in_expression = false;
    const auto visit = [&](const std::uint8_t* item, code_row, const std::uint8_t* next) {
        const std::uint8_t b = *item;
        if (b == CODE_EXPR_BEGIN) {
            in_expression = true;
            expression_calls.clear();
        } else if (b == CODE_EXPR_END) {
            if (in_expression) {
                for (const std::string& call : expression_calls) add_name_call(facts, r.opcode, call, place);
                expression_calls.clear();
                if (with_pieces) add_operand(r.pieces, {}, false);
            }
            in_expression = false;
        } else if (in_expression) {
            if (b == CODE_CALL_NAME) expression_calls.emplace_back(item_name(names, item));
        } else if (b == CODE_CALL_NAME) {
            add_name_call(facts, r.opcode, item_name(names, item), place);
            if (with_pieces) add_operand(r.pieces, {}, false);
        } else if (!with_pieces) {
            // Only name calls matter on this line.
        } else if (b == CODE_NAME) {
            const std::uint16_t index = read_u16(item + 1);
            add_operand(r.pieces, item_name(names, item), index < names.size());
        } else if (b == CODE_STRING) {
            // A string constant's text ends at its first zero byte, as the
            // source writes it.
            const std::string_view stored(reinterpret_cast<const char*>(item + 2), item[1]);
            add_operand(r.pieces, stored.substr(0, stored.find('\0')), true);
        } else if (b == CLAUSE_LIST_COMMA) {
            r.pieces.push_back({piece_type::comma, NO_CLAUSE, {}, false});
        } else if (modifier_index[b] >= 0) {
            r.pieces.push_back({piece_type::clause, b, {}, false});
        } else if (b == CODE_BYTE || b == CODE_WORD || b == CODE_DOUBLE || operator_index[b] >= 0 ||
                   function_index[b] >= 0) {
            add_operand(r.pieces, {}, false);
        }
        return next;
    };
    if (end > 1) walk_record_items<false>(bytes + 1, bytes + end, bytes + available, visit);
}

// The name calls of a line that names no file and declares no array, the
// one kind of fact most lines hold: the walk of read_items without the
// pieces. The calls of an expression are added as they come and taken
// back when the expression is never written. `Within` is items_within for
// the record: its items are then measured without a bound check.
template <bool Within>
void read_name_calls(const std::uint8_t* bytes, std::size_t end, std::size_t available, std::span<const name> names,
                     const record_place& place, program_facts& facts) {
    std::size_t expression_start = 0;  // the first call of the open expression
    bool in_expression = false;
    walk_record_items<Within>(bytes + 1, bytes + end, bytes + available,
                              [&](const std::uint8_t* item, code_row, const std::uint8_t* next) {
                                  const std::uint8_t b = *item;
                                  if (b == CODE_CALL_NAME) {
                                      facts.calls.push_back({std::string(item_name(names, item)), call_kind::name_call,
                                                             false, place.line, place.block});
                                  } else if (b == CODE_EXPR_BEGIN) {
                                      if (in_expression) facts.calls.resize(expression_start);
                                      in_expression = true;
                                      expression_start = facts.calls.size();
                                  } else if (b == CODE_EXPR_END) {
                                      in_expression = false;
                                  }
                                  return next;
                              });
    if (in_expression) facts.calls.resize(expression_start);
}

void read_name_calls(const std::uint8_t* bytes, std::size_t length, std::size_t available,
                     std::span<const name> names, const record_place& place, program_facts& facts) {
    const std::size_t end = std::min(length, available);
    if (end <= 1) return;
    if (items_within(end, available)) {
        read_name_calls<true>(bytes, end, available, names, place, facts);
    } else {
        read_name_calls<false>(bytes, end, available, names, place, facts);
    }
}

// Whether the first item of a compiled record is a clause keyword: the
// first piece that read_items would make of the record is then a clause.
bool opens_with_clause(const std::uint8_t* bytes, std::size_t length, std::size_t available) {
    if (std::min(length, available) <= 1 || item_length_within(bytes, 1, available) == 0) return false;
    const std::uint8_t b = bytes[1];
    return b != CODE_EXPR_BEGIN && b != CODE_EXPR_END && b != CODE_CALL_NAME && b != CODE_NAME && b != CODE_STRING &&
           b != CLAUSE_LIST_COMMA && modifier_index[b] >= 0;
}

// ---- Macro lines ----

// A byte of a word as it is compared: in one case, the case names are kept in.
constexpr char folded_byte(char c) { return lower_name_byte(static_cast<unsigned char>(c)); }

// Whether `word`, whatever its case, is `keyword` or, from four letters
// up, its start: FoxBASE takes a keyword by its first four letters.
bool means_keyword(std::string_view word, std::string_view keyword) {
    if (word.empty() || keyword.empty() || word.size() > keyword.size()) return false;
    if (word.size() < keyword.size() && word.size() < 4) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (folded_byte(word[i]) != folded_byte(keyword[i])) return false;
    }
    return true;
}

// A plain name: letters, digits and the characters of a path, nothing that
// a macro or an expression is made of.
bool is_plain_name(std::string_view word) {
    if (word.empty()) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == ':' || c == '\\' || u >= 0x80;
    });
}

// The words of a macro line's text: blanks separate them, a comma is a word
// of its own, and a quoted string ("...", '...', [...]) is part of a word.
void macro_words(std::string_view text, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (text[i] == ',') {
            words.push_back(text.substr(i, 1));
            ++i;
            continue;
        }
        const std::size_t end = macro_piece_end(text, i, piece_ends::at_blank_or_comma);
        words.push_back(text.substr(i, end - i));
        i = end;
    }
}

// The rows of a keyword table by the first character of their word, in
// either case, a set of
// row numbers: a word is compared only with the rows whose word begins as
// it does, and they are taken in table order, so the first that it means
// is the first in the table. Only the rows of the codes `taken` holds are
// in the sets; the rows with no word mean no word and are in none.
using row_set = std::array<std::uint64_t, 2>;
using rows_by_letter = std::array<row_set, 256>;

template <std::size_t N>
constexpr rows_by_letter index_by_letter(const std::array<keyword, N>& table, const std::array<bool, 256>& taken) {
    static_assert(N <= 128);
    rows_by_letter rows{};
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].word.empty() || !taken[table[i].code]) continue;
        rows[static_cast<unsigned char>(folded_byte(table[i].word[0]))][i / 64] |= std::uint64_t{1} << (i % 64);
    }
    return rows;
}

// The code of the first row of `table` in `index` whose word `word` means,
// or -1; with `whole`, only a row whose word is as long as `word`.
template <std::size_t N>
int first_meant(const std::array<keyword, N>& table, const rows_by_letter& index, std::string_view word, bool whole) {
    if (word.empty()) return -1;
    const row_set& rows = index[static_cast<unsigned char>(folded_byte(word[0]))];
    for (std::size_t part = 0; part < rows.size(); ++part) {
        for (std::uint64_t bits = rows[part]; bits != 0; bits &= bits - 1) {
            const keyword& row = table[part * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
            if ((!whole || row.word.size() == word.size()) && means_keyword(word, row.word)) return row.code;
        }
    }
    return -1;
}

constexpr std::array<bool, 256> EVERY_CODE = [] {
    std::array<bool, 256> every{};
    every.fill(true);
    return every;
}();

constexpr auto COMMANDS_BY_LETTER = index_by_letter(command, EVERY_CODE);

// The command a macro line's first word stands for; `!` is RUN.
bool macro_command(std::string_view word, std::uint8_t& opcode) {
    if (word == "!") {
        opcode = OPCODE_RUN;
        return true;
    }
    const int code = first_meant(command, COMMANDS_BY_LETTER, word, false);
    if (code < 0) return false;
    opcode = static_cast<std::uint8_t>(code);
    return true;
}

// The clauses that tell where a name stands, which a macro line may give
// by their first four letters too; any other clause is taken only written
// out whole, so that a name such as "nome" is not read as NOMENU.
constexpr std::array<bool, 256> TELLING_CLAUSES = [] {
    std::array<bool, 256> telling{};
    for (const file_command& row : FILE_COMMANDS) {
        for (const std::uint8_t clause : {row.needs, row.unless, row.lead}) telling[clause] = clause != NO_CLAUSE;
    }
    for (const std::uint8_t clause : {CLAUSE_WITH, CLAUSE_WHILE, CLAUSE_CASE}) telling[clause] = true;
    return telling;
}();

constexpr auto CLAUSES_BY_LETTER = index_by_letter(modifier, [] {
    std::array<bool, 256> clauses = EVERY_CODE;
    clauses[CLAUSE_LIST_COMMA] = false;
    return clauses;
}());
constexpr auto TELLING_BY_LETTER = index_by_letter(modifier, TELLING_CLAUSES);

// The clause code a word of a macro line stands for, or NO_CLAUSE: a clause
// written out whole, else a telling clause by its start.
std::uint8_t macro_clause(std::string_view word) {
    int code = first_meant(modifier, CLAUSES_BY_LETTER, word, true);
    if (code < 0) code = first_meant(modifier, TELLING_BY_LETTER, word, false);
    return code < 0 ? NO_CLAUSE : static_cast<std::uint8_t>(code);
}

void read_macro(record_pieces& r, std::string_view text, std::vector<std::string_view>& words) {
    macro_words(text, words);
    if (words.empty() || !macro_command(words[0], r.opcode)) return;
    r.known = true;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == ",") {
            r.pieces.push_back({piece_type::comma, NO_CLAUSE, {}, false});
            continue;
        }
        // The word behind DO is the program, whatever it is called, unless
        // it opens a loop or a CASE structure.
        const bool do_target = r.opcode == OPCODE_DO && i == 1;
        const std::uint8_t clause = macro_clause(word);
        if (clause != NO_CLAUSE && (!do_target || clause == CLAUSE_WHILE || clause == CLAUSE_CASE)) {
            r.pieces.push_back({piece_type::clause, clause, {}, false});
        } else {
            add_operand(r.pieces, word, is_plain_name(word));
        }
    }
}

// ---- From pieces to facts ----

bool holds_clause(const std::vector<piece>& pieces, std::uint8_t clause) {
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](const piece& p) { return p.type == piece_type::clause && p.clause == clause; });
}

// A compiled line's text as one line: without the line break and the
// indentation in front of it and with its continuations joined.
std::string line_text(std::string_view text) {
    std::string joined;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == '\n' || text[i] == ' ')) ++i;
    for (; i < text.size(); ++i) {
        if (text[i] == ';' && i + 1 < text.size() && text[i + 1] == '\n') {
            i += 2;
            while (i < text.size() && text[i] == ' ') ++i;
            --i;
            continue;
        }
        joined += text[i];
    }
    return joined;
}

// The name RUN runs: the first word of its command.
std::string first_word(const std::string& text) { return text.substr(0, text.find(' ')); }

void add_target(const file_command& row, const record_pieces& r, const piece& operand, const record_place& place,
                program_facts& facts) {
    const bool plain = operand.plain || (row.command == OPCODE_RUN && !operand.text.empty() &&
                                         is_plain_name(first_word(operand.text)));
    if (!plain) {
        // A compiled line's target has no text of its own: the line shows it.
        facts.dynamic.push_back(
            {std::string(row.text), r.macro ? operand.text : line_text(place.text), place.line, place.block});
        return;
    }
    std::string name = row.command == OPCODE_RUN ? first_word(operand.text) : operand.text;
    switch (row.target) {
        case named_target::program:
            facts.calls.push_back({std::move(name), call_kind::do_command, holds_clause(r.pieces, CLAUSE_WITH),
                                   place.line, place.block});
            return;
        case named_target::procedure_file:
            facts.calls.push_back({std::move(name), call_kind::set_procedure, false, place.line, place.block});
            return;
        case named_target::file:
            facts.files.push_back({std::move(name), row.kind, std::string(row.text), place.line, place.block});
            return;
    }
}

// The rows of FILE_COMMANDS of each opcode, as a set of row numbers: they
// are applied in table order.
constexpr std::array<std::uint64_t, 256> FILE_COMMAND_ROWS = [] {
    static_assert(FILE_COMMANDS.size() <= 64);
    std::array<std::uint64_t, 256> rows{};
    for (std::size_t i = 0; i < FILE_COMMANDS.size(); ++i) rows[FILE_COMMANDS[i].command] |= std::uint64_t{1} << i;
    return rows;
}();

void apply_row(const file_command& row, const record_pieces& r, const record_place& place, program_facts& facts) {
    const std::vector<piece>& pieces = r.pieces;
    if (row.needs != NO_CLAUSE && !holds_clause(pieces, row.needs)) return;
    if (row.unless != NO_CLAUSE && holds_clause(pieces, row.unless)) return;
    std::size_t start = 0;
    if (row.lead != NO_CLAUSE) {
        const auto lead = std::find_if(pieces.begin(), pieces.end(), [&](const piece& p) {
            return p.type == piece_type::clause && p.clause == row.lead;
        });
        if (lead == pieces.end()) return;
        start = static_cast<std::size_t>(lead - pieces.begin()) + 1;
    }
    for (std::size_t i = start; i < pieces.size() && pieces[i].type == piece_type::operand;) {
        add_target(row, r, pieces[i], place, facts);
        if (!row.list || i + 2 >= pieces.size() || pieces[i + 1].type != piece_type::comma) break;
        i += 2;
    }
}

}  // namespace

// Not inlined into the decoder's walk of a block, which is one routine:
// only the records that may hold a fact come here, and the walk of all the
// others stays as it is however this reading grows.
[[gnu::noinline]] void gather_record_facts(std::span<const std::uint8_t> code, std::size_t at,
                                           std::span<const name> names, const record_place& place,
                                           program_facts& facts, record_scratch& scratch) {
    if (at + 1 >= code.size()) return;
    const std::size_t length = code[at];
    const std::uint8_t* bytes = code.data() + at + 1;
    const std::size_t available = code.size() - (at + 1);
    record_pieces r(bytes[0], scratch.pieces);
    if (r.opcode == OPCODE_LITERAL) return;
    if (r.opcode == OPCODE_MACRO) {
        r.macro = true;
        scratch.macro.clear();
        read_macro_text(bytes, length, available, [&](char c) { scratch.macro += c; });
        read_macro(r, scratch.macro, scratch.words);
        if (!r.known) return;
    } else if ((!NAMES_A_FILE[r.opcode] && r.opcode != OPCODE_DIMENSION) ||
               (r.opcode == OPCODE_DO && opens_with_clause(bytes, length, available))) {
        // DO WHILE and DO CASE open structures: like the lines that name no
        // file, they hold no fact but the name calls of their expressions.
        read_name_calls(bytes, length, available, names, place, facts);
        return;
    } else {
        read_items(r, NAMES_A_FILE[r.opcode], bytes, length, available, names, place, facts, scratch.expression_calls);
    }
    if (!NAMES_A_FILE[r.opcode]) return;
    // So do the macro lines' DO WHILE and DO CASE, and a compiled DO line
    // whose first clause stands behind items that make no piece.
    if (r.opcode == OPCODE_DO && !r.pieces.empty() && r.pieces.front().type == piece_type::clause) return;
    for (std::uint64_t rows = FILE_COMMAND_ROWS[r.opcode]; rows != 0; rows &= rows - 1) {
        apply_row(FILE_COMMANDS[static_cast<std::size_t>(std::countr_zero(rows))], r, place, facts);
    }
}

}  // namespace keldrave
