#include "reconstruct/expression_rebuilder.h"

#include <array>
#include <string_view>

#include "output/line_writer.h"
#include "output/output_state.h"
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

bool is_free_mark(const token_element& e) { return e.type == TOKEN_MARK && e.data == 0; }

// How many values an element leaves behind, less those it consumes.
int weight(const token_element& e) {
    if (is_value(e)) return 1;
    if (e.type == TOKEN_FUNCTION) return e.data > 1 ? -(e.data - 1) : 0;
    if (e.type == TOKEN_BINARY) return -1;
    return 0;
}

const opdata* op_data_for(const token_element& e) {
    const auto k = operator_index[code_of(e)];
    return k < 0 ? nullptr : &op_data[static_cast<std::size_t>(k)];
}

// The text that opens a built-in call with arguments.
std::string_view call_opening(const token_element& e) {
    const std::uint8_t code = code_of(e);
    if (code == FUNCTION_RECCOUNT) return RECCOUNT_OPENING;
    const auto k = function_index[code];
    return k < 0 ? std::string_view{} : function[static_cast<std::size_t>(k)].keyword;
}

// The ")" that ends a call's argument list, outside the column count.
void write_call_close(std::FILE* out) {
    last_write = WRITE_OPERAND;
    last_exp = current_exp;
    write_raw(out, ")");
    line_length = add16(line_length, 1);
}

// The operands on hand while the texts are placed: for each, the index of
// the value that its text begins with, or NO_VALUE when it has none (an
// operand missing from a malformed list).
constexpr std::int16_t NO_VALUE = -1;

struct operand_stack {
    std::array<std::int16_t, TOKEN_ELEMENTS> first_value;
    std::size_t depth = 0;

    void push_operand(std::int16_t value) {
        if (depth < first_value.size()) first_value[depth++] = value;
    }
    std::int16_t pop_operand() { return depth == 0 ? NO_VALUE : first_value[--depth]; }
    std::int16_t top_operand() const { return depth == 0 ? NO_VALUE : first_value[depth - 1]; }
};

// Puts a text on the stack of the value that an operand begins with.
void push_before(std::int16_t value, std::string_view text) {
    if (value != NO_VALUE && !text.empty()) push(static_cast<std::size_t>(value), text);
}

// One pass over the list, as a postfix evaluator: each construct pushes its
// opening, separating and prefix texts onto the value that each of its
// operands begins with, innermost construct first. An operator or call
// whose operands are missing pushes nothing for them.
void place_texts(const token_element* token, std::span<const name> names) {
    operand_stack operands;
    for (std::size_t i = 0; token[i].type != TOKEN_END; ++i) {
        const token_element& e = token[i];
        if (is_value(e)) {
            clear_stack(i);
            operands.push_operand(static_cast<std::int16_t>(i));
            continue;
        }
        switch (e.type) {
            case TOKEN_BINARY: {
                const std::int16_t second = operands.pop_operand();
                const std::int16_t first = operands.pop_operand();
                if (const opdata* op = op_data_for(e)) {
                    push_before(first, op->prefix_1);
                    push_before(second, op->prefix_2);
                }
                operands.push_operand(first);
                break;
            }
            case TOKEN_UNARY:
                if (const opdata* op = op_data_for(e)) push_before(operands.top_operand(), op->prefix_1);
                break;
            case TOKEN_FUNCTION: {
                // Arguments past the first get a comma, the first the call's
                // opening; the call's value begins where its first argument does.
                for (int k = e.data; k > 1; --k) push_before(operands.pop_operand(), comma_seperator[0].keyword);
                const std::int16_t first = operands.top_operand();
                if (is_name_call(e)) {
                    push_before(first, left_parenthesis[0].keyword);
                    push_before(first, name_at(names, read_u16(e.position + 1)));
                } else {
                    push_before(first, call_opening(e));
                }
                break;
            }
            default: break;
        }
    }
}

// A closing element: the ")" of a call or the suffix of an operator.
void write_closing(std::FILE* out, const token_element& e) {
    if (e.type == TOKEN_FUNCTION) {
        write_call_close(out);
    } else if (e.type != TOKEN_MARK) {
        if (const opdata* op = op_data_for(e); op != nullptr && !op->suffix.empty()) {
            last_write = WRITE_OPERAND;
            last_exp = current_exp;
            writef_text(out, op->suffix);
        }
    }
}

// Pairs every call with its mark, in list order: a call stands behind its
// arguments, so the calls inside them are settled before it.
void pair_calls(token_element* token) {
    for (std::size_t c = 0; token[c].type != TOKEN_END; ++c) {
        if (is_counted_call(token[c])) {
            match_udfs(token, c);
        } else if (token[c].type == TOKEN_FUNCTION || token[c].type == TOKEN_NILADIC) {
            match_functions(token, c);
        }
    }
}

}  // namespace

std::int16_t intervening_operands(const token_element* mark, const token_element* call) {
    int level = 0;
    for (const token_element* lp = mark + 1; lp < call; ++lp) level += weight(*lp);
    return static_cast<std::int16_t>(level);
}

void match_functions(token_element* token, std::size_t c) {
    const std::uint8_t code = code_of(token[c]);
    if (code == CONSTANT_TRUE || code == CONSTANT_FALSE || c == 0) return;
    const int n = token[c].data;
    if (n <= 0) {
        // A built-in without arguments owns a mark only directly in front of it.
        if (is_free_mark(token[c - 1])) token[c - 1].data = 1;
        return;
    }
    // The nearest free mark behind which exactly n values stand.
    int level = 0;
    for (std::size_t m = c; m-- > 0;) {
        if (is_free_mark(token[m]) && level == n) {
            token[m].data = 1;
            return;
        }
        level += weight(token[m]);
    }
}

void match_udfs(token_element* token, std::size_t c) {
    for (std::size_t m = c; m-- > 0;) {
        if (!is_free_mark(token[m])) continue;
        token[c].data = intervening_operands(&token[m], &token[c]);
        if (token[c].data == 0 && code_of(token[c]) != CODE_CALL_NAME) token[c].type = TOKEN_NILADIC;
        token[m].data = 1;
        return;
    }
}

void write_expression(std::FILE* out, token_element* token, std::span<const name> names) {
    pair_calls(token);
    reset_stack();
    place_texts(token, names);
    for (const token_element* tp = token; tp->type != TOKEN_END; ++tp) {
        if (!is_value(*tp)) {
            write_closing(out, *tp);
            continue;
        }
        const auto value = static_cast<std::size_t>(tp - token);
        while (const auto text = pop(value)) {
            current_write = WRITE_OPERAND;
            write_space(out);
            writef_text(out, *text);
        }
        write_token(out, tp->position, names);
        if (is_argumentless_call(*tp)) write_call_close(out);
    }
}

}  // namespace keldrave
