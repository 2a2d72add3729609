#include "map/record_facts.h"

#include <algorithm>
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

// The name an item names, as every mode writes it: the reader keeps names as
// they are shown.
std::string_view item_name(std::span<const name> names, const std::uint8_t* item) {
    return name_at(names, read_u16(item + 1));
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

// An operand item that is no name and no constant of text: it belongs to
// the operand in front of it (an operator, a function), or starts one of
// its own, which is no plain name.
void add_expression_item(std::vector<line_piece>& pieces, bool joins) {
    if (joins && !pieces.empty() && pieces.back().type == line_piece_type::operand) {
        pieces.back().plain = false;
        return;
    }
    pieces.push_back({line_piece_type::operand, NO_CLAUSE, {}, false});
}

// The items of a compiled record, as the decoder walks them: an item may
// run past the record's end (it is read whole and ends the record) but not
// past the block's; an expression is written only when its end code is met,
// and a second begin code starts it afresh. The name calls of the written
// expressions and of the items outside them go straight into `facts`. The
// pieces are made only when `with_pieces`, each operand item a piece of its
// own: a line that names no file needs none.
void read_items(std::uint8_t opcode, bool with_pieces, const std::uint8_t* bytes, std::size_t length,
                std::size_t available, std::span<const name> names, const record_place& place, program_facts& facts,
                record_scratch& scratch) {
    std::vector<line_piece>& pieces = scratch.pieces;
    std::vector<std::string>& expression_calls = scratch.expression_calls;
    pieces.clear();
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
                for (const std::string& call : expression_calls) add_name_call(facts, opcode, call, place);
                expression_calls.clear();
                if (with_pieces) add_expression_item(pieces, false);
            }
            in_expression = false;
        } else if (in_expression) {
            if (b == CODE_CALL_NAME) expression_calls.emplace_back(item_name(names, item));
        } else if (b == CODE_CALL_NAME) {
            add_name_call(facts, opcode, item_name(names, item), place);
            if (with_pieces) add_expression_item(pieces, false);
        } else if (!with_pieces) {
            // Only name calls matter on this line.
        } else if (b == CODE_NAME) {
            const std::uint16_t index = read_u16(item + 1);
            pieces.push_back({line_piece_type::operand, NO_CLAUSE, item_name(names, item), index < names.size()});
        } else if (b == CODE_STRING) {
            // A string constant's text ends at its first zero byte, as the
            // source writes it.
            const std::string_view stored(reinterpret_cast<const char*>(item + 2), item[1]);
            pieces.push_back({line_piece_type::operand, NO_CLAUSE, stored.substr(0, stored.find('\0')), true});
        } else if (b == CLAUSE_LIST_COMMA) {
            pieces.push_back({line_piece_type::comma, NO_CLAUSE, {}, false});
        } else if (clause_table_index[b] >= 0) {
            pieces.push_back({line_piece_type::clause, b, {}, false});
        } else if (b == CODE_BYTE || b == CODE_WORD || b == CODE_DOUBLE) {
            add_expression_item(pieces, false);
        } else if (operator_index[b] >= 0 || function_index[b] >= 0) {
            add_expression_item(pieces, true);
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
    walk_record_items<Within>(
        bytes + 1, bytes + end, bytes + available, [&](const std::uint8_t* item, code_row, const std::uint8_t* next) {
            const std::uint8_t b = *item;
            if (b == CODE_CALL_NAME) {
                facts.calls.push_back(
                    {std::string(item_name(names, item)), call_kind::name_call, false, place.line, place.block});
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

void read_name_calls(const std::uint8_t* bytes, std::size_t length, std::size_t available, std::span<const name> names,
                     const record_place& place, program_facts& facts) {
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
           b != CLAUSE_LIST_COMMA && clause_table_index[b] >= 0;
}

// ---- From targets to facts ----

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

constexpr call_kind kind_of(target_call kind) {
    switch (kind) {
        case target_call::do_command: return call_kind::do_command;
        case target_call::name_call: return call_kind::name_call;
        case target_call::set_procedure: return call_kind::set_procedure;
        case target_call::on_error: return call_kind::on_error;
        case target_call::on_escape: return call_kind::on_escape;
        case target_call::on_key: return call_kind::on_key;
    }
    return call_kind::do_command;
}

// Adds a line's targets to the program's facts; with `name_calls`, its
// name calls and arrays too (a compiled line's come from its items).
void add_targets(line_targets& targets, bool name_calls, const record_place& place, program_facts& facts) {
    for (called_target& call : targets.calls) {
        if (call.kind == target_call::name_call && !name_calls) continue;
        facts.calls.push_back({std::move(call.name), kind_of(call.kind), call.with, place.line, place.block});
    }
    for (named_file& file : targets.files) {
        facts.files.push_back(
            {std::move(file.name), file.kind, std::string(file.command), place.line, place.block, std::move(file.key)});
    }
    for (dynamic_target& target : targets.dynamic) {
        facts.dynamic.push_back(
            {std::string(target.command), std::move(target.text), place.line, place.block, std::move(target.key)});
    }
    if (!name_calls) return;
    for (std::string& array : targets.arrays) {
        if (std::find(facts.arrays.begin(), facts.arrays.end(), array) == facts.arrays.end()) {
            facts.arrays.push_back(std::move(array));
        }
    }
}

// A compiled line's targets: which are plain is told by its items; the
// text of a dynamic target and an INDEX key by the line as it is written,
// which the same reading as a macro line's takes apart.
line_targets compiled_targets(std::uint8_t opcode, std::span<const line_piece> pieces, const record_place& place) {
    line_targets targets = compiled_line_targets(opcode, pieces);
    if (targets.dynamic.empty() && opcode != OPCODE_INDEX) return targets;
    const std::string line = line_text(place.text);
    const line_targets written = macro_line_targets(line);
    for (std::size_t i = 0; i < targets.dynamic.size(); ++i) {
        dynamic_target& target = targets.dynamic[i];
        if (i < written.dynamic.size() && written.dynamic[i].command == target.command) {
            target.text = written.dynamic[i].text;
        } else if (target.text.empty()) {
            target.text = line;
        }
    }
    if (opcode == OPCODE_INDEX) {
        std::string key;
        if (!written.files.empty()) key = written.files.front().key;
        if (!written.dynamic.empty()) key = written.dynamic.front().key;
        for (named_file& file : targets.files) file.key = key;
        for (dynamic_target& target : targets.dynamic) target.key = key;
    }
    return targets;
}

}  // namespace

// Not inlined into the decoder's walk of a block, which is one routine:
// only the records that may hold a fact come here, and the walk of all the
// others stays as it is however this reading grows.
[[gnu::noinline]] void gather_record_facts(std::span<const std::uint8_t> code, std::size_t at,
                                           std::span<const name> names, const record_place& place, program_facts& facts,
                                           record_scratch& scratch) {
    if (at + 1 >= code.size()) return;
    const std::size_t length = code[at];
    const std::uint8_t* bytes = code.data() + at + 1;
    const std::size_t available = code.size() - (at + 1);
    const std::uint8_t opcode = bytes[0];
    if (opcode == OPCODE_LITERAL) return;
    if (opcode == OPCODE_MACRO) {
        scratch.macro.clear();
        read_macro_text(bytes, length, available, [&](char c) { scratch.macro += c; });
        line_targets targets = macro_line_targets(scratch.macro);
        add_targets(targets, true, place, facts);
        return;
    }
    if (opcode == OPCODE_ON) {
        // ON keeps the command it runs as the source writes it, in names or
        // a string: its program is read from the line as written.
        read_name_calls(bytes, length, available, names, place, facts);
        line_targets targets = macro_line_targets(line_text(place.text));
        add_targets(targets, false, place, facts);
        return;
    }
    if ((!NAMES_A_FILE[opcode] && opcode != OPCODE_DIMENSION) ||
        (opcode == OPCODE_DO && opens_with_clause(bytes, length, available))) {
        // DO WHILE and DO CASE open structures: like the lines that name no
        // file, they hold no fact but the name calls of their expressions.
        read_name_calls(bytes, length, available, names, place, facts);
        return;
    }
    read_items(opcode, NAMES_A_FILE[opcode], bytes, length, available, names, place, facts, scratch);
    if (!NAMES_A_FILE[opcode]) return;
    // So does a compiled DO line whose first clause stands behind items
    // that make no piece.
    if (opcode == OPCODE_DO && !scratch.pieces.empty() && scratch.pieces.front().type == line_piece_type::clause) {
        return;
    }
    line_targets targets = compiled_targets(opcode, scratch.pieces, place);
    add_targets(targets, false, place, facts);
}

}  // namespace keldrave
