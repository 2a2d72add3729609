#include "map/line_targets.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>

#include "vocabulary/codes.h"
#include "vocabulary/file_commands.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::uint8_t CLAUSE_ON = clause_code("ON");

// ---- Keywords in a line's text ----

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Whether `word`, read in upper case, is `keyword` or, from four letters
// up, its start: FoxBASE takes a keyword by its first four letters.
constexpr bool means_keyword(std::string_view word, std::string_view keyword) {
    if (word.empty() || word.size() > keyword.size()) return false;
    if (word.size() < keyword.size() && word.size() < 4) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (upper(word[i]) != keyword[i]) return false;
    }
    return true;
}

// The rows of a keyword table by the first letter of their word, in either
// case, as sets of row numbers: a word is compared only with the rows whose
// word begins as it does, in table order.
using row_set = std::array<std::uint64_t, 2>;
using rows_by_letter = std::array<row_set, 256>;

template <std::size_t N>
constexpr rows_by_letter index_by_letter(const std::array<keyword, N>& table) {
    static_assert(N <= 128);
    rows_by_letter rows{};
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].word.empty()) continue;
        const char first = table[i].word[0];
        for (const char c : {first, first >= 'A' && first <= 'Z' ? static_cast<char>(first + ('a' - 'A')) : first}) {
            rows[static_cast<unsigned char>(c)][i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    return rows;
}

constexpr rows_by_letter COMMAND_ROWS = index_by_letter(command);
constexpr rows_by_letter CLAUSE_ROWS = index_by_letter(clause_table);
constexpr rows_by_letter FUNCTION_ROWS = index_by_letter(function);

// The first row of `table` whose word begins as `word` does and that
// `matches`, or none.
template <std::size_t N, typename Matches>
const keyword* first_row(const std::array<keyword, N>& table, const rows_by_letter& index, std::string_view word,
                         Matches matches) {
    if (word.empty()) return nullptr;
    const row_set& rows = index[static_cast<unsigned char>(word[0])];
    for (std::size_t part = 0; part < rows.size(); ++part) {
        for (std::uint64_t bits = rows[part]; bits != 0; bits &= bits - 1) {
            const keyword& row = table[part * 64 + static_cast<std::size_t>(std::countr_zero(bits))];
            if (matches(row)) return &row;
        }
    }
    return nullptr;
}

// The command a line's first word stands for; `!` is RUN.
int command_meant(std::string_view word) {
    if (word == "!") return OPCODE_RUN;
    const keyword* row =
        first_row(command, COMMAND_ROWS, word, [&](const keyword& k) { return means_keyword(word, k.word); });
    return row == nullptr ? -1 : row->code;
}

// The clauses that tell where a target stands, which a line may give by
// their first four letters; any other clause is taken only written out
// whole, so that a word such as "nome" is not read as NOMENU.
constexpr std::array<bool, 256> TELLING_CLAUSES = [] {
    std::array<bool, 256> telling{};
    for (const file_command& row : FILE_COMMANDS) {
        for (const std::uint8_t clause : {row.needs, row.unless, row.lead}) telling[clause] = clause != NO_CLAUSE;
    }
    for (const std::uint8_t clause : {CLAUSE_WITH, CLAUSE_WHILE, CLAUSE_CASE}) telling[clause] = true;
    return telling;
}();

// The clause code a word of a line's text stands for, or NO_CLAUSE: a
// clause written out whole, else a telling clause by its start.
std::uint8_t clause_meant(std::string_view word) {
    for (const bool whole : {true, false}) {
        const keyword* row = first_row(clause_table, CLAUSE_ROWS, word, [&](const keyword& k) {
            if (k.code == CLAUSE_LIST_COMMA || (!whole && !TELLING_CLAUSES[k.code])) return false;
            return (!whole || k.word.size() == word.size()) && means_keyword(word, k.word);
        });
        if (row != nullptr) return row->code;
    }
    return NO_CLAUSE;
}

// Whether a word is a built-in function's name (its row's word without "(").
bool is_built_in(std::string_view word) {
    return first_row(function, FUNCTION_ROWS, word, [&](const keyword& k) {
               const std::size_t open = k.word.find('(');
               return open != std::string_view::npos && means_keyword(word, k.word.substr(0, open));
           }) != nullptr;
}

// A plain name: letters, digits and the characters of a path, nothing that
// a macro or an expression is made of.
constexpr bool is_plain_name(std::string_view word) {
    if (word.empty()) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == ':' || c == '\\' || static_cast<unsigned char>(c) >= 0x80;
    });
}

constexpr bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// An operator at a word's edge joins it to the word beside it: the two
// are one expression.
constexpr bool is_operator(char c) {
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^' || c == '%' || c == '$' || c == '#' || c == '<' ||
           c == '>' || c == '=';
}

// ---- The words of a line's text ----

// A word of a line's text, by where it stands in the text.
struct span_of_text {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The words of `text`: blanks separate them and a comma outside brackets
// is a word of its own; a quoted string ("...", '...', [...]) and what
// stands in parentheses are part of a word, blanks and commas included.
std::vector<span_of_text> words_of(std::string_view text) {
    std::vector<span_of_text> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (text[i] == ',') {
            words.push_back({i, i + 1});
            ++i;
            continue;
        }
        const std::size_t start = i;
        char close = '\0';      // the character that ends the open string
        std::size_t depth = 0;  // parentheses open
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (close != '\0') {
                if (c == close) close = '\0';
            } else if (c == '"' || c == '\'') {
                close = c;
            } else if (c == '[') {
                close = ']';
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (depth > 0) --depth;
            } else if (depth == 0 && (c == ' ' || c == ',')) {
                break;
            }
        }
        words.push_back({start, i});
    }
    return words;
}

// ---- Units: a line's clauses, commas and operands ----

// A line as the rows of FILE_COMMANDS read it, from a compiled line's
// pieces or a macro line's words.
struct unit {
    line_piece_type type = line_piece_type::operand;
    std::uint8_t clause = NO_CLAUSE;
    std::string_view text;
    bool plain = false;
};

// The clauses a target stands behind in a line of `opcode`: the word behind
// one of them is the target, whatever it is called.
constexpr bool leads_in(std::uint8_t opcode, std::uint8_t clause) {
    return std::any_of(FILE_COMMANDS.begin(), FILE_COMMANDS.end(), [&](const file_command& row) {
        return row.command == opcode && row.lead != NO_CLAUSE && row.lead == clause;
    });
}

// The clauses that, right behind the command word, tell which of its rows
// the line is; any other word there is the target. DO WHILE and DO CASE
// open structures.
constexpr bool opens_in(std::uint8_t opcode, std::uint8_t clause) {
    if (opcode == OPCODE_DO) return clause == CLAUSE_WHILE || clause == CLAUSE_CASE;
    if (opcode == OPCODE_INDEX && clause == CLAUSE_ON) return true;
    return std::any_of(FILE_COMMANDS.begin(), FILE_COMMANDS.end(), [&](const file_command& row) {
        return row.command == opcode && clause != NO_CLAUSE &&
               (row.needs == clause || row.unless == clause || row.lead == clause);
    });
}

// The units of the words of `text` behind its command word (`words[0]`).
// An operand whose words are joined by operators is one unit.
std::vector<unit> units_of(std::string_view text, std::span<const span_of_text> words, std::uint8_t opcode) {
    std::vector<unit> units;
    std::size_t operand_start = 0;
    bool in_key = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = text.substr(words[i].start, words[i].end - words[i].start);
        if (word == ",") {
            units.push_back({line_piece_type::comma, NO_CLAUSE, {}, false});
            continue;
        }
        const bool after_lead =
            !units.empty() && units.back().type == line_piece_type::clause && leads_in(opcode, units.back().clause);
        if (!units.empty() && units.back().type == line_piece_type::operand &&
            (is_operator(units.back().text.back()) || is_operator(word.front()))) {
            unit& last = units.back();
            last.text = text.substr(operand_start, words[i].end - operand_start);
            last.plain = false;
            continue;
        }
        std::uint8_t clause = after_lead ? NO_CLAUSE : clause_meant(word);
        if (i == 1 && !opens_in(opcode, clause)) clause = NO_CLAUSE;
        // INDEX's key runs from ON to TO, whatever words it holds.
        if (in_key && clause != CLAUSE_TO) clause = NO_CLAUSE;
        if (opcode == OPCODE_INDEX && clause != NO_CLAUSE) in_key = clause == CLAUSE_ON;
        if (clause != NO_CLAUSE) {
            units.push_back({line_piece_type::clause, clause, {}, false});
        } else {
            operand_start = words[i].start;
            units.push_back({line_piece_type::operand, NO_CLAUSE, word, is_plain_name(word)});
        }
    }
    return units;
}

// ---- From units to targets ----

bool holds_clause(std::span<const unit> units, std::uint8_t clause) {
    return std::any_of(units.begin(), units.end(),
                       [&](const unit& u) { return u.type == line_piece_type::clause && u.clause == clause; });
}

// INDEX's key: the operands between ON and the clause behind them, as
// written. A macro line's operands are views of its text, in order, and
// the key is the text from the first to the end of the last; a compiled
// line's operands are joined by blanks.
std::string index_key(std::span<const unit> units, std::string_view text) {
    auto u = std::find_if(units.begin(), units.end(), [](const unit& one) {
        return one.type == line_piece_type::clause && one.clause == CLAUSE_ON;
    });
    if (u == units.end()) return {};
    std::string key;
    const char* first = nullptr;
    const char* last = nullptr;
    for (++u; u != units.end() && u->type != line_piece_type::clause; ++u) {
        if (u->type == line_piece_type::comma) {
            if (text.empty()) key += ',';
            continue;
        }
        if (text.empty()) {
            if (!key.empty() && key.back() != ',') key += ' ';
            key += u->text;
        } else if (!u->text.empty()) {
            if (first == nullptr) first = u->text.data();
            last = u->text.data() + u->text.size();
        }
    }
    if (first != nullptr) key.assign(first, static_cast<std::size_t>(last - first));
    return key;
}

// What RUN runs: the first word of its command.
std::string_view first_word(std::string_view text) { return text.substr(0, text.find(' ')); }

struct line_reading {
    std::uint8_t opcode = 0;
    std::span<const unit> units;
    std::string_view text;  // a macro line's text; empty for a compiled line
    target_call do_kind = target_call::do_command;
    std::string_view do_command = "DO";
};

void add_target(const file_command& row, const line_reading& line, const unit& operand, line_targets& targets) {
    std::string_view name = operand.text;
    bool plain = operand.plain;
    if (row.command == OPCODE_RUN) {
        name = first_word(name);
        plain = is_plain_name(name);
    }
    std::string key = row.command == OPCODE_INDEX ? index_key(line.units, line.text) : std::string();
    const std::string_view command_text = row.target == named_target::program ? line.do_command : row.text;
    if (!plain) {
        targets.dynamic.push_back({command_text, std::string(operand.text), std::move(key)});
        return;
    }
    switch (row.target) {
        case named_target::program:
            targets.calls.push_back({line.do_kind, std::string(name), std::string(without_extension(name)),
                                     holds_clause(line.units, CLAUSE_WITH)});
            return;
        case named_target::procedure_file:
            targets.calls.push_back(
                {target_call::set_procedure, std::string(name), std::string(without_extension(name)), false});
            return;
        case named_target::file:
            targets.files.push_back({row.kind, std::string(name), row.text, std::move(key)});
            return;
    }
}

void apply_row(const file_command& row, const line_reading& line, line_targets& targets) {
    const std::span<const unit> units = line.units;
    if (row.needs != NO_CLAUSE && !holds_clause(units, row.needs)) return;
    if (row.unless != NO_CLAUSE && holds_clause(units, row.unless)) return;
    std::size_t start = 0;
    if (row.lead != NO_CLAUSE) {
        const auto lead = std::find_if(units.begin(), units.end(), [&](const unit& u) {
            return u.type == line_piece_type::clause && u.clause == row.lead;
        });
        if (lead == units.end()) return;
        start = static_cast<std::size_t>(lead - units.begin()) + 1;
    }
    for (std::size_t i = start; i < units.size() && units[i].type == line_piece_type::operand;) {
        add_target(row, line, units[i], targets);
        if (!row.list || i + 2 >= units.size() || units[i + 1].type != line_piece_type::comma) break;
        i += 2;
    }
}

void apply_rows(const line_reading& line, line_targets& targets) {
    for (const file_command& row : FILE_COMMANDS) {
        if (row.command == line.opcode) apply_row(row, line, targets);
    }
}

// ---- ON ERROR / ON ESCAPE / ON KEY ... DO ----

struct on_row {
    std::string_view word;  // the clause behind ON
    target_call kind;
    std::string_view command;  // as a dynamic target shows it
};

constexpr std::array<on_row, 3> ON_ROWS{{
    {"ERROR", target_call::on_error, "ON ERROR DO"},
    {"ESCAPE", target_call::on_escape, "ON ESCAPE DO"},
    {"KEY", target_call::on_key, "ON KEY DO"},
}};

// Where the DO of an ON line stands among its words (`words[0]` being ON),
// and which ON it is; none when the line runs no program.
struct on_do {
    const on_row* row = nullptr;
    std::size_t at = 0;
};

on_do find_on_do(std::string_view text, std::span<const span_of_text> words) {
    const auto word = [&](std::size_t i) {
        return i < words.size() ? text.substr(words[i].start, words[i].end - words[i].start) : std::string_view();
    };
    on_do found;
    for (const on_row& row : ON_ROWS) {
        if (means_keyword(word(1), row.word)) found.row = &row;
    }
    if (found.row == nullptr) return {};
    std::size_t at = 2;
    if (found.row->kind == target_call::on_key) {
        // The key: LABEL k, or = n (the number may stand against the '=').
        if (means_keyword(word(at), "LABEL") || word(at) == "=") {
            at += 2;
        } else if (word(at).starts_with('=')) {
            at += 1;
        }
    }
    if (!means_keyword(word(at), "DO")) return {};
    found.at = at;
    return found;
}

// ---- Name calls of a line's text ----

// The names right in front of a "(" outside strings: each is a name call,
// or with `arrays`, an array declared when it stands outside parentheses.
void add_name_calls(std::string_view text, std::size_t command_end, bool arrays, line_targets& targets) {
    char close = '\0';
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (close != '\0') {
            if (c == close) close = '\0';
            continue;
        }
        if (c == '"' || c == '\'') {
            close = c;
        } else if (c == '[') {
            close = ']';
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (c == '(') {
            std::size_t start = i;
            while (start > 0 && is_name_character(text[start - 1])) --start;
            const std::string_view name = text.substr(start, i - start);
            const bool is_name = !name.empty() && !(name[0] >= '0' && name[0] <= '9') &&
                                 (start == 0 || text[start - 1] != '&') && start >= command_end;
            if (is_name && arrays && depth == 0) {
                if (std::find(targets.arrays.begin(), targets.arrays.end(), name) == targets.arrays.end()) {
                    targets.arrays.emplace_back(name);
                }
            } else if (is_name && !is_built_in(name)) {
                targets.calls.push_back({target_call::name_call, std::string(name), std::string(name), false});
            }
            ++depth;
        }
    }
}

}  // namespace

std::string_view without_extension(std::string_view name) {
    // The last dot of the name's last part, from the end: a folder or a
    // drive met first leaves the name as it is, and so does a dot that
    // opens the name.
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '/' || c == '\\' || c == ':') return name;
        if (c == '.') return i == 0 ? name : name.substr(0, i);
    }
    return name;
}

line_targets macro_line_targets(std::string_view text) {
    line_targets targets;
    const std::vector<span_of_text> words = words_of(text);
    if (words.empty()) return targets;
    // The command word: the name at the start of the first word, or the
    // signs it opens with (?, ??, @, !).
    const std::string_view first = text.substr(words[0].start, words[0].end - words[0].start);
    std::size_t length = 0;
    const bool named = is_name_character(first[0]);
    while (length < first.size() && is_name_character(first[length]) == named) ++length;
    const int code = command_meant(first.substr(0, length));
    const std::size_t command_end = code < 0 ? 0 : words[0].start + length;
    if (code == OPCODE_ON) {
        const on_do on = find_on_do(text, words);
        if (on.row != nullptr) {
            const std::span<const span_of_text> behind = std::span(words).subspan(on.at);
            const std::vector<unit> units = units_of(text, behind, OPCODE_DO);
            apply_rows({OPCODE_DO, units, text, on.row->kind, on.row->command}, targets);
        }
    } else if (code >= 0) {
        const auto opcode = static_cast<std::uint8_t>(code);
        const std::vector<unit> units = units_of(text, words, opcode);
        apply_rows({opcode, units, text}, targets);
    }
    add_name_calls(text, command_end, code == OPCODE_DIMENSION, targets);
    return targets;
}

line_targets compiled_line_targets(std::uint8_t opcode, std::span<const line_piece> pieces) {
    line_targets targets;
    // ON keeps the command it runs as the source writes it: its line is
    // read by its text, as a macro line's.
    if (opcode == OPCODE_ON) return targets;
    std::vector<unit> units;
    units.reserve(pieces.size());
    for (const line_piece& p : pieces) units.push_back({p.type, p.clause, p.text, p.plain});
    apply_rows({opcode, units, {}}, targets);
    return targets;
}

}  // namespace keldrave
