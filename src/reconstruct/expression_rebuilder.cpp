#include "reconstruct/expression_rebuilder.h"

#include <array>
#include <cstring>
#include <string_view>

#include "output/line_sink.h"
#include "reconstruct/text_chain.h"
#include "reconstruct/token_writer.h"
#include "vocabulary/code_classes.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

// Every text of an expression is kept where its first SLACK_BYTES bytes
// may be read, whatever its length, so that the writer copies short texts
// in one move: the words and symbols in padded slots, the names and
// formatted values in value_texts.

constexpr padded_text COMMA = pad(ARGUMENT_COMMA);
constexpr padded_text OPENING_PARENTHESIS = pad(LEFT_PARENTHESIS);

std::uint8_t code_of(const token_element& e) { return *e.position; }

// An operand missing from a malformed list has no value.
constexpr std::int16_t NO_VALUE = -1;

void push_operand(expression_builder& e, std::int16_t value) {
    if (e.depth < e.first_value.size()) e.first_value[e.depth++] = value;
}
std::int16_t pop_operand(expression_builder& e) { return e.depth == 0 ? NO_VALUE : e.first_value[--e.depth]; }
std::int16_t top_operand(const expression_builder& e) { return e.depth == 0 ? NO_VALUE : e.first_value[e.depth - 1]; }

// The calls are paired as the elements arrive. Every element in front of
// the one arriving is settled (a call stands behind its arguments), so the
// values that they leave are summed once, as they pass.

void claim(expression_builder& e, std::size_t k) {
    for (std::size_t i = k + 1; i < e.free_count; ++i) e.free_marks[i - 1] = e.free_marks[i];
    --e.free_count;
}

// The values that the elements between a free mark and the element arriving
// leave behind: for a claimed mark, the call's argument count.
std::int16_t intervening_operands(const expression_builder& e, std::size_t k) {
    return static_cast<std::int16_t>(e.values - e.free_marks[k].values_before);
}

// A fixed-argument built-in claims the nearest free mark behind which
// exactly its argument count of values stands; one without arguments only
// a free mark directly in front of it. .T. and .F. claim none.
void match_functions(expression_builder& e, const token_element& call, std::size_t c) {
    const std::uint8_t code = code_of(call);
    if (code == CONSTANT_TRUE || code == CONSTANT_FALSE || c == 0 || e.free_count == 0) return;
    const int n = call.data;
    if (n <= 0) {
        if (e.free_marks[e.free_count - 1].element == c - 1) claim(e, e.free_count - 1);
        return;
    }
    for (std::size_t k = e.free_count; k-- > 0;) {
        if (intervening_operands(e, k) == n) {
            claim(e, k);
            return;
        }
    }
}

// A name call or a variable-argument built-in claims the nearest free mark
// and counts its arguments from it; a built-in found with none is niladic.
void match_udfs(expression_builder& e, token_element& call) {
    if (e.free_count == 0) return;
    call.data = intervening_operands(e, e.free_count - 1);
    if (call.data == 0 && code_of(call) != CODE_CALL_NAME) call.type = token_type::niladic;
    claim(e, e.free_count - 1);
}

// Places a text in front of the value that an operand begins with.
void push_before(expression_builder& e, std::int16_t value, padded_view text) {
    if (value != NO_VALUE && text.size() != 0) place_before(e.chain, static_cast<std::size_t>(value), text, LINE_LIMIT);
}

// The ")" that ends a call's argument list, outside the column count.
constexpr padded_text CALL_CLOSE = pad(")");

void add_suffix(expression_builder& e, padded_view text) { append_text(e.chain, text, LINE_LIMIT); }
void add_call_close(expression_builder& e) { append_text(e.chain, CALL_CLOSE, NO_LIMIT); }

// Whether value_texts has room for `size` more characters and the slack
// behind them; nothing is kept once it is full.
bool has_value_room(const expression_builder& e, std::size_t size) {
    return e.value_texts.size() - SLACK_BYTES - e.value_text_fill >= size;
}

// The `length` characters kept last in value_texts: the slack behind
// them is free, so they may be read past their end.
padded_view kept_text(expression_builder& e, std::size_t length) {
    const std::size_t at = e.value_text_fill;
    e.value_text_fill += length;
    return padded_view::in(e.value_texts, at, length);
}

// Keeps a text in value_texts.
padded_view keep_text(expression_builder& e, std::string_view text) {
    if (!has_value_room(e, text.size())) return kept_text(e, 0);
    std::memcpy(e.value_texts.data() + e.value_text_fill, text.data(), text.size());
    return kept_text(e, text.size());
}

// Formats a constant's text straight into value_texts with `format`, one
// of the formatters of a known kind of constant.
template <typename formatter>
padded_view keep_constant(expression_builder& e, const std::uint8_t* position, formatter format) {
    if (!has_value_room(e, OPERAND_TEXT_ROOM)) return kept_text(e, 0);
    char* kept = e.value_texts.data() + e.value_text_fill;
    return kept_text(e, format(std::span<char, OPERAND_TEXT_ROOM>(kept, OPERAND_TEXT_ROOM), position));
}

// Formats a constant's text straight into value_texts.
padded_view keep_formatted(expression_builder& e, const std::uint8_t* position, std::span<const name> names) {
    if (!has_value_room(e, OPERAND_TEXT_ROOM)) return kept_text(e, 0);
    char* kept = e.value_texts.data() + e.value_text_fill;
    return kept_text(e, format_operand(std::span<char, OPERAND_TEXT_ROOM>(kept, OPERAND_TEXT_ROOM), position, names));
}

// Keeps the text of name `name_sub`: its record is moved as two words.
padded_view keep_name(expression_builder& e, std::span<const name> names, std::uint16_t name_sub) {
    if (name_sub >= names.size()) return keep_text(e, MISSING_NAME);
    if (!has_value_room(e, sizeof(name))) return kept_text(e, 0);
    char* kept = e.value_texts.data() + e.value_text_fill;
    const char* record = names[name_sub].chars.data();
    static_assert(sizeof(names[0].chars) == 11);
    std::memcpy(kept, record, 8);
    std::memcpy(kept + 3, record + 3, 8);
    return kept_text(e, name_text(names[name_sub]).size());
}

// The texts of each construct are placed as a postfix evaluator would take
// its operands: a construct pushes its opening, separating and prefix texts
// onto the value that each of its operands begins with, innermost construct
// first. An operator or call whose operands are missing pushes nothing for
// them.

void place_value(expression_builder& e, std::size_t c, padded_view text) {
    push_operand(e, static_cast<std::int16_t>(c));
    append_value(e.chain, c, text, LINE_LIMIT);
}

void place_binary(expression_builder& e, const code_words& op) {
    const std::int16_t second = pop_operand(e);
    const std::int16_t first = pop_operand(e);
    push_before(e, first, op.prefix_1);
    push_before(e, second, op.prefix_2);
    push_operand(e, first);
    if (op.suffix.size != 0) add_suffix(e, op.suffix);
}

void place_unary(expression_builder& e, const code_words& op) {
    push_before(e, top_operand(e), op.prefix_1);
    if (op.suffix.size != 0) add_suffix(e, op.suffix);
}

// Arguments past the first get a comma, the first the call's opening; the
// call's value begins where its first argument does.
void place_call(expression_builder& e, const token_element& call, const code_words& words,
                std::span<const name> names) {
    for (int k = call.data; k > 1; --k) push_before(e, pop_operand(e), COMMA);
    const std::int16_t first = top_operand(e);
    if (code_of(call) == CODE_CALL_NAME) {
        push_before(e, first, OPENING_PARENTHESIS);
        if (first != NO_VALUE) push_before(e, first, keep_name(e, names, read_u16(call.position + 1)));
    } else {
        push_before(e, first, words.opening);
    }
    add_call_close(e);
}

// A call settled with its pairing: a value when it has no arguments, a
// call around the values in front of it otherwise.
int place_function(expression_builder& e, const token_element& call, const code_words& words, std::size_t c,
                   std::span<const name> names) {
    if (call.type == token_type::niladic) {
        place_value(e, c, words.text);
        return 1;
    }
    if (call.data == 0) {
        // A name call without arguments: "name(" and its ")".
        place_value(e, c, keep_formatted(e, call.position, names));
        add_call_close(e);
        return 1;
    }
    place_call(e, call, words, names);
    return call.data > 1 ? 1 - call.data : 0;
}

// Adds an element to the expression being gathered (one past the 299th is
// dropped) and settles it.
[[gnu::always_inline]] inline void add_element(expression_builder& e, const code_row kind, const std::uint8_t* position,
                                               std::span<const name> names) {
    const std::size_t c = e.tokens;
    if (c + 1 >= TOKEN_ELEMENTS) return;
    e.tokens = c + 1;
    int& values = e.values;
    switch (kind.inside) {
        case element_class::mark: e.free_marks[e.free_count++] = {c, values}; break;
        case element_class::name:
            place_value(e, c, keep_name(e, names, read_u16(position + 1)));
            ++values;
            break;
        case element_class::byte_number:
            place_value(e, c, keep_constant(e, position, format_byte));
            ++values;
            break;
        case element_class::word_number:
            place_value(e, c, keep_constant(e, position, format_word));
            ++values;
            break;
        case element_class::double_number:
            place_value(e, c, keep_constant(e, position, format_double));
            ++values;
            break;
        case element_class::characters:
            place_value(e, c, keep_constant(e, position, format_string));
            ++values;
            break;
        case element_class::binary:
            place_binary(e, CODE_WORDS[kind.words]);
            --values;
            break;
        case element_class::unary: place_unary(e, CODE_WORDS[kind.words]); break;
        case element_class::niladic: {
            const token_element call{token_type::niladic, kind.arguments, position};
            match_functions(e, call, c);
            values += place_function(e, call, CODE_WORDS[kind.words], c, names);
            break;
        }
        case element_class::fixed_call: {
            const token_element call{token_type::function_call, kind.arguments, position};
            match_functions(e, call, c);
            values += place_function(e, call, CODE_WORDS[kind.words], c, names);
            break;
        }
        case element_class::counted_call: {
            token_element call{token_type::function_call, kind.arguments, position};
            match_udfs(e, call);
            values += place_function(e, call, CODE_WORDS[kind.words], c, names);
            break;
        }
        case element_class::other:
        case element_class::none: break;
    }
}

}  // namespace

void begin_expression(expression_builder& e) {
    e.tokens = 0;
    e.depth = 0;
    e.values = 0;
    e.free_count = 0;
    e.value_text_fill = 0;
    reset_chain(e.chain);
}

namespace {

// The walk of gather_elements; `within` is items_within for the walk, so
// that items are measured without a bound check where none can be needed.
// It measures items as walk_record_items does but stops at an expression
// code before measuring it: this is the hottest loop of a run, and the
// shared walk with a stop in its visitor made whole runs 3.5 % slower.
[[gnu::always_inline]] inline std::size_t gather_items(expression_builder& e, const std::uint8_t* bytes,
                                                       std::size_t position, std::size_t end, std::size_t available,
                                                       std::span<const name> names, bool within) {
    while (position < end) {
        const std::uint8_t b = bytes[position];
        if (b == CODE_EXPR_BEGIN || b == CODE_EXPR_END) return position;
        const code_row kind = CODE_CLASSES[b];
        // The item's bytes, as item_length_within measures them.
        std::size_t length = kind.bytes;
        if (b == CODE_STRING) {
            if (!within && position + 1 >= available) return ITEM_PAST_BLOCK;
            length += bytes[position + 1];
        }
        if (!within && position + length > available) return ITEM_PAST_BLOCK;
        // Every other item is an element or nothing.
        if (kind.inside != element_class::none) add_element(e, kind, bytes + position, names);
        position += length;
    }
    return position;
}

}  // namespace

// Every routine that settles an element is made part of the walk: a call
// per constant, name or function would cost more than most of them do.
[[gnu::flatten]] std::size_t gather_elements(expression_builder& e, const std::uint8_t* bytes, std::size_t position,
                                             std::size_t end, std::size_t available, std::span<const name> names) {
    return gather_items(e, bytes, position, end, available, names, items_within(end, available));
}

void write_expression(expression_builder& e, line_writer& o) {
    const text_chain& chain = e.chain;
    std::int16_t piece = first_piece(chain);
    if (piece == CHAIN_END) return;
    // Only the first text can get a blank in front, when it is a value's:
    // every later one follows an operand or a closing of the same expression.
    if (chain.opens_with_value) {
        o.current_write = write_class::operand;
        write_space(o);
    }
    o.last_write = write_class::operand;
    o.last_exp = o.current_exp;
    sink_cursor k = open_cursor(o.sink);
    while (piece != CHAIN_END) {
        const text_piece& p = chain.pieces[static_cast<std::size_t>(piece)];
        put_continued(o.sink, k, p.text(), p.limit);
        piece = p.next;
    }
    close_cursor(o.sink, k);
}

}  // namespace keldrave
