#include "reconstruct/expression_rebuilder.h"

#include <array>
#include <string_view>

#include "output/line_writer.h"
#include "output/output_state.h"
#include "reconstruct/decoder_state.h"
#include "reconstruct/string_stack.h"
#include "reconstruct/token_writer.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::uint8_t CONSTANT_TRUE = 0xC7;   // .T.
constexpr std::uint8_t CONSTANT_FALSE = 0xC8;  // .F.
constexpr std::string_view RECCOUNT_OPENING = "RECCOUNT(";

std::uint8_t code_of(const token_element& e) { return *e.position; }

bool is_name_call(const token_element& e) { return e.type == TOKEN_FUNCTION && code_of(e) == CODE_CALL_NAME; }

// A call whose argument count is found from its list rather than the table.
bool is_counted_call(const token_element& e) {
    return e.type == TOKEN_FUNCTION && (code_of(e) == CODE_CALL_NAME || is_variable_argument_function(code_of(e)));
}

// A name call without arguments: a value, like an operand.
bool is_argumentless_call(const token_element& e) { return e.type == TOKEN_FUNCTION && e.data == 0; }

// Tested bitwise rather than in turn: element types follow no pattern that
// a branch could learn.
bool is_value(const token_element& e) {
    return (e.type == TOKEN_OPERAND) | (e.type == TOKEN_NILADIC) | ((e.type == TOKEN_FUNCTION) & (e.data == 0));
}

const opdata* op_data_for(const token_element& e) {
    const auto k = operator_index[code_of(e)];
    return k < 0 ? nullptr : &op_data[static_cast<std::size_t>(k)];
}

// The text an operator writes behind its last operand; empty for most.
std::string_view suffix_of(const token_element& e) {
    const opdata* op = op_data_for(e);
    return op != nullptr ? op->suffix : std::string_view{};
}

// The text that opens a built-in call with arguments.
std::string_view call_opening(const token_element& e) {
    const std::uint8_t code = code_of(e);
    if (code == FUNCTION_RECCOUNT) return RECCOUNT_OPENING;
    const auto k = function_index[code];
    return k < 0 ? std::string_view{} : function[static_cast<std::size_t>(k)].keyword;
}

// The operands on hand while the texts are placed: for each, the index of
// the value that its text begins with, or NO_VALUE when it has none (an
// operand missing from a malformed list).
constexpr std::int16_t NO_VALUE = -1;

std::array<std::int16_t, TOKEN_ELEMENTS> first_value;
std::size_t depth = 0;

void push_operand(std::int16_t value) {
    if (depth < first_value.size()) first_value[depth++] = value;
}
std::int16_t pop_operand() { return depth == 0 ? NO_VALUE : first_value[--depth]; }
std::int16_t top_operand() { return depth == 0 ? NO_VALUE : first_value[depth - 1]; }

// The calls are paired as the elements arrive. Every element in front of
// the one arriving is settled (a call stands behind its arguments), so the
// values that they leave are summed once, as they pass.
// values_before[i]: the values that elements 0 to i-1 leave behind.
std::array<int, TOKEN_ELEMENTS + 1> values_before{};
// The marks not yet claimed by a call, in list order.
std::array<std::size_t, TOKEN_ELEMENTS> free_marks;
std::size_t free_count = 0;

void claim(std::size_t k) {
    token[free_marks[k]].data = 1;
    for (std::size_t i = k + 1; i < free_count; ++i) free_marks[i - 1] = free_marks[i];
    --free_count;
}

// The values that the elements strictly between a mark and a call leave
// behind: for a claimed mark, the call's argument count.
std::int16_t intervening_operands(std::size_t mark, std::size_t call) {
    return static_cast<std::int16_t>(values_before[call] - values_before[mark + 1]);
}

// A fixed-argument built-in claims the nearest free mark behind which
// exactly its argument count of values stands; one without arguments only
// a free mark directly in front of it. .T. and .F. claim none.
void match_functions(std::size_t c) {
    const std::uint8_t code = code_of(token[c]);
    if (code == CONSTANT_TRUE || code == CONSTANT_FALSE || c == 0 || free_count == 0) return;
    const int n = token[c].data;
    if (n <= 0) {
        if (free_marks[free_count - 1] == c - 1) claim(free_count - 1);
        return;
    }
    for (std::size_t k = free_count; k-- > 0;) {
        if (intervening_operands(free_marks[k], c) == n) {
            claim(k);
            return;
        }
    }
}

// A name call or a variable-argument built-in claims the nearest free mark
// and counts its arguments from it; a built-in found with none is niladic.
void match_udfs(std::size_t c) {
    if (free_count == 0) return;
    const std::size_t m = free_marks[free_count - 1];
    token[c].data = intervening_operands(m, c);
    if (token[c].data == 0 && code_of(token[c]) != CODE_CALL_NAME) token[c].type = TOKEN_NILADIC;
    claim(free_count - 1);
}

// Puts a text on the stack of the value that an operand begins with.
void push_before(std::int16_t value, std::string_view text) {
    if (value != NO_VALUE && !text.empty()) push(static_cast<std::size_t>(value), text);
}

// The texts of each construct are placed as a postfix evaluator would take
// its operands: a construct pushes its opening, separating and prefix texts
// onto the value that each of its operands begins with, innermost construct
// first. An operator or call whose operands are missing pushes nothing for
// them.

void place_value(std::size_t c) {
    clear_stack(c);
    push_operand(static_cast<std::int16_t>(c));
}

void place_binary(const token_element& e) {
    const std::int16_t second = pop_operand();
    const std::int16_t first = pop_operand();
    if (const opdata* op = op_data_for(e)) {
        push_before(first, op->prefix_1);
        push_before(second, op->prefix_2);
    }
    push_operand(first);
}

void place_unary(const token_element& e) {
    if (const opdata* op = op_data_for(e)) push_before(top_operand(), op->prefix_1);
}

// Arguments past the first get a comma, the first the call's opening; the
// call's value begins where its first argument does.
void place_call(const token_element& e, std::span<const name> names) {
    for (int k = e.data; k > 1; --k) push_before(pop_operand(), comma_seperator[0].keyword);
    const std::int16_t first = top_operand();
    if (is_name_call(e)) {
        push_before(first, left_parenthesis[0].keyword);
        push_before(first, name_at(names, read_u16(e.position + 1)));
    } else {
        push_before(first, call_opening(e));
    }
}

// The elements that write something, in list order: the values and the
// closings with a text. Marks and operators without a suffix write nothing.
std::array<std::int16_t, TOKEN_ELEMENTS> writers;
std::size_t writer_count = 0;

void add_writer(std::size_t c) { writers[writer_count++] = static_cast<std::int16_t>(c); }

// The ")" that ends a call's argument list, outside the column count.
void write_call_close(std::FILE* out) {
    last_write = WRITE_OPERAND;
    last_exp = current_exp;
    write_raw(out, ")");
    line_length = add16(line_length, 1);
}

// A closing element: the ")" of a call or the suffix of an operator (only
// operators with one are listed among the writers).
void write_closing(std::FILE* out, const token_element& e) {
    if (e.type == TOKEN_FUNCTION) {
        write_call_close(out);
        return;
    }
    last_write = WRITE_OPERAND;
    last_exp = current_exp;
    writef_text(out, suffix_of(e));
}

}  // namespace

void begin_expression() {
    tokens = 0;
    depth = 0;
    free_count = 0;
    writer_count = 0;
    reset_stack();
}

void add_element(std::uint8_t type, std::int16_t data, const std::uint8_t* position, std::span<const name> names) {
    // An expression keeps its first TOKEN_ELEMENTS - 1 elements; later ones are dropped.
    if (static_cast<std::size_t>(tokens) + 1 >= TOKEN_ELEMENTS) return;
    const auto c = static_cast<std::size_t>(tokens);
    tokens = add16(tokens, 1);
    token_element& e = token[c];
    e = token_element{type, data, position};
    int values = values_before[c];
    switch (type) {
        case TOKEN_MARK: free_marks[free_count++] = c; break;
        case TOKEN_OPERAND:
            place_value(c);
            add_writer(c);
            ++values;
            break;
        case TOKEN_BINARY:
            place_binary(e);
            if (!suffix_of(e).empty()) add_writer(c);
            --values;
            break;
        case TOKEN_UNARY:
            place_unary(e);
            if (!suffix_of(e).empty()) add_writer(c);
            break;
        case TOKEN_NILADIC:
            match_functions(c);
            place_value(c);
            add_writer(c);
            ++values;
            break;
        case TOKEN_FUNCTION:
            if (is_counted_call(e)) {
                match_udfs(c);
            } else {
                match_functions(c);
            }
            if (is_value(e)) {
                place_value(c);
                ++values;
            } else {
                place_call(e, names);
                if (e.data > 1) values -= e.data - 1;
            }
            add_writer(c);
            break;
        default: break;
    }
    values_before[c + 1] = values;
}

void write_expression(std::FILE* out, std::span<const name> names) {
    // Only the first value's text can get a blank in front: every later text
    // follows an operand or a closing of the same expression.
    bool spaced = false;
    for (std::size_t w = 0; w < writer_count; ++w) {
        const auto c = static_cast<std::size_t>(writers[w]);
        const token_element& e = token[c];
        if (!is_value(e)) {
            write_closing(out, e);
            continue;
        }
        if (!spaced) {
            current_write = WRITE_OPERAND;
            write_space(out);
            spaced = true;
        }
        while (const auto text = pop(c)) writef_text(out, *text);
        writef_text(out, token_text(e.position, names));
        if (is_argumentless_call(e)) write_call_close(out);
    }
}

}  // namespace keldrave
