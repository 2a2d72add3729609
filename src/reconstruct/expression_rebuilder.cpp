#include "reconstruct/expression_rebuilder.h"

#include <array>
#include <cstring>
#include <string_view>

#include "output/line_writer.h"
#include "output/output_state.h"
#include "reconstruct/decoder_state.h"
#include "reconstruct/string_stack.h"
#include "reconstruct/token_writer.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave {

namespace {

constexpr std::string_view RECCOUNT_OPENING = "RECCOUNT(";

// How each code byte is settled as it arrives in an expression. The class
// is fixed by the code alone, so that one dispatch per element does all of
// the work: its element type, its pairing and its text.
enum class element_class : std::uint8_t {
    none,         // adds no element
    other,        // an element that neither takes nor leaves a value
    mark,         // the start of an argument list
    name,         // a name: a value written as it is stored
    formatted,    // a number or character constant: a value with a formatted text
    binary,       // an operator between two operands
    unary,        // an operator around one operand
    niladic,      // a built-in without arguments: a value
    fixed_call,   // a built-in with a fixed argument count
    counted_call, // a name call or variable-argument built-in: its arguments are counted
};

// Every text of an expression is kept where its first PADDED_BYTES bytes
// may be read, whatever its length, so that the writer copies short texts
// in one move: the words and symbols in padded slots, the names and
// formatted values in value_texts.

// The texts an operator places around its operands, row for row with op_data.
struct operator_texts {
    padded_text prefix_1;
    padded_text prefix_2;
    padded_text suffix;
};

constexpr std::array<operator_texts, op_data.size()> OPERATOR_TEXTS = [] {
    std::array<operator_texts, op_data.size()> texts{};
    for (std::size_t k = 0; k < op_data.size(); ++k) {
        texts[k] = operator_texts{pad(op_data[k].prefix_1), pad(op_data[k].prefix_2), pad(op_data[k].suffix)};
    }
    return texts;
}();

constexpr padded_text COMMA = pad(comma_seperator[0].keyword);
constexpr padded_text LEFT_PARENTHESIS = pad(left_parenthesis[0].keyword);

// The text that opens a built-in call with arguments, by code byte.
constexpr std::array<padded_text, 256> CALL_OPENINGS = [] {
    std::array<padded_text, 256> openings{};
    for (std::size_t code = 0; code < openings.size(); ++code) {
        if (code == FUNCTION_RECCOUNT) {
            openings[code] = pad(RECCOUNT_OPENING);
        } else if (const auto k = function_index[code]; k >= 0) {
            openings[code] = pad(function[static_cast<std::size_t>(k)].keyword);
        }
    }
    return openings;
}();

// What each code byte adds to an expression being gathered: its element
// type, data and class. A named code byte wins over an operator with the
// same code, and an operator over a built-in function, as outside an
// expression.
struct element_kind {
    std::uint8_t type = TOKEN_END;
    std::int16_t data = 0;
    element_class how = element_class::none;
    const operator_texts* op = nullptr;
};

constexpr std::array<element_kind, 256> ELEMENT_KINDS = [] {
    std::array<element_kind, 256> kinds{};
    for (std::size_t code = 0; code < kinds.size(); ++code) {
        if (const auto k = function_index[code]; k >= 0) {
            const std::int16_t data = function[static_cast<std::size_t>(k)].data;
            const bool counted = is_variable_argument_function(static_cast<std::uint8_t>(code));
            kinds[code] = data == 0 ? element_kind{TOKEN_NILADIC, 0, element_class::niladic}
                                    : element_kind{TOKEN_FUNCTION, data,
                                                   counted ? element_class::counted_call : element_class::fixed_call};
        }
        if (const auto k = operator_index[code]; k >= 0) {
            const auto type = static_cast<std::uint8_t>(op_data[static_cast<std::size_t>(k)].lex_type);
            const element_class how = type == TOKEN_BINARY  ? element_class::binary
                                      : type == TOKEN_UNARY ? element_class::unary
                                                            : element_class::other;
            kinds[code] = element_kind{type, 0, how, &OPERATOR_TEXTS[static_cast<std::size_t>(k)]};
        }
    }
    for (std::size_t code = CODE_SKIP_PAIR_FIRST; code <= CODE_SKIP_PAIR_LAST; ++code) kinds[code] = element_kind{};
    kinds[CODE_MARK] = element_kind{TOKEN_MARK, 0, element_class::mark};
    kinds[CODE_CALL_NAME] = element_kind{TOKEN_FUNCTION, 0, element_class::counted_call};
    kinds[CODE_NAME] = element_kind{TOKEN_OPERAND, 0, element_class::name};
    for (const std::uint8_t code : {CODE_BYTE, CODE_WORD, CODE_DOUBLE, CODE_STRING}) {
        kinds[code] = element_kind{TOKEN_OPERAND, 0, element_class::formatted};
    }
    for (const std::uint8_t code : {CODE_EXPR_BEGIN, CODE_EXPR_END, CODE_SKIP_ONE}) kinds[code] = element_kind{};
    return kinds;
}();

std::uint8_t code_of(const token_element& e) { return *e.position; }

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

// What the writer does for one element that writes: a value's stacked
// texts and its own, a closing ")" outside the column count, or an
// operator's suffix.
enum class write_step : std::uint8_t { value, value_then_close, close, suffix };

struct writer {
    std::string_view text;  // the value's or the suffix's text
    std::int16_t element;
    write_step step;
};

// The elements that write something, in list order: the values and the
// closings with a text. Marks and operators without a suffix write nothing.
std::array<writer, TOKEN_ELEMENTS> writers;
std::size_t writer_count = 0;

// The formatted texts of the expression's values. A value's text is at most
// a number of 639 characters, so the texts of a full expression fit.
constexpr std::size_t TEXT_BYTES_PER_VALUE = 640;
std::array<char, TOKEN_ELEMENTS * TEXT_BYTES_PER_VALUE + PADDED_BYTES> value_texts;
std::size_t value_text_fill = 0;

// Keeps a text in value_texts. A text that starts a scratch buffer of the
// token writer (at least PADDED_BYTES long) is moved in one piece when short.
std::string_view keep_text(std::string_view text, bool starts_scratch) {
    char* kept = value_texts.data() + value_text_fill;
    if (value_texts.size() - PADDED_BYTES - value_text_fill < text.size()) return {kept, 0};
    if (text.empty()) return {kept, 0};
    if (starts_scratch && text.size() <= PADDED_BYTES) {
        std::memcpy(kept, text.data(), PADDED_BYTES);
    } else {
        std::memcpy(kept, text.data(), text.size());
    }
    value_text_fill += text.size();
    return {kept, text.size()};
}

// Keeps a formatted token text, which starts a scratch buffer.
std::string_view keep_formatted(const std::uint8_t* position, std::span<const name> names) {
    return keep_text(token_text(position, names), true);
}

// Keeps the text of name `name_sub`: its record is moved as two words.
std::string_view keep_name(std::span<const name> names, std::uint16_t name_sub) {
    if (name_sub >= names.size()) return keep_text(MISSING_NAME, false);
    char* kept = value_texts.data() + value_text_fill;
    if (value_texts.size() - PADDED_BYTES - value_text_fill < sizeof(name)) return {kept, 0};
    const char* record = names[name_sub].name.data();
    static_assert(sizeof(names[0].name) == 11);
    std::memcpy(kept, record, 8);
    std::memcpy(kept + 3, record + 3, 8);
    const std::size_t length = name_text(names[name_sub]).size();
    value_text_fill += length;
    return {kept, length};
}

// The texts of each construct are placed as a postfix evaluator would take
// its operands: a construct pushes its opening, separating and prefix texts
// onto the value that each of its operands begins with, innermost construct
// first. An operator or call whose operands are missing pushes nothing for
// them.

void place_value(std::size_t c, std::string_view text, write_step step) {
    clear_stack(c);
    push_operand(static_cast<std::int16_t>(c));
    writers[writer_count++] = writer{text, static_cast<std::int16_t>(c), step};
}

void place_binary(std::size_t c, const operator_texts& op) {
    const std::int16_t second = pop_operand();
    const std::int16_t first = pop_operand();
    push_before(first, view(op.prefix_1));
    push_before(second, view(op.prefix_2));
    push_operand(first);
    if (op.suffix.size != 0) writers[writer_count++] = writer{view(op.suffix), static_cast<std::int16_t>(c), write_step::suffix};
}

void place_unary(std::size_t c, const operator_texts& op) {
    push_before(top_operand(), view(op.prefix_1));
    if (op.suffix.size != 0) writers[writer_count++] = writer{view(op.suffix), static_cast<std::int16_t>(c), write_step::suffix};
}

// Arguments past the first get a comma, the first the call's opening; the
// call's value begins where its first argument does.
void place_call(std::size_t c, std::span<const name> names) {
    const token_element& e = token[c];
    for (int k = e.data; k > 1; --k) push_before(pop_operand(), view(COMMA));
    const std::int16_t first = top_operand();
    if (code_of(e) == CODE_CALL_NAME) {
        push_before(first, view(LEFT_PARENTHESIS));
        if (first != NO_VALUE) push_before(first, keep_name(names, read_u16(e.position + 1)));
    } else {
        push_before(first, view(CALL_OPENINGS[code_of(e)]));
    }
    writers[writer_count++] = writer{{}, static_cast<std::int16_t>(c), write_step::close};
}

// A call settled with its pairing: a value when it has no arguments, a
// call around the values in front of it otherwise.
int place_function(std::size_t c, std::span<const name> names) {
    const token_element& e = token[c];
    if (e.type == TOKEN_NILADIC) {
        place_value(c, fixed_text(code_of(e)), write_step::value);
        return 1;
    }
    if (e.data == 0) {
        // A name call without arguments: "name(" and its ")".
        place_value(c, keep_formatted(e.position, names), write_step::value_then_close);
        return 1;
    }
    place_call(c, names);
    return e.data > 1 ? 1 - e.data : 0;
}

// Adds an element to the expression being gathered (one past the 299th is
// dropped) and settles it.
[[gnu::always_inline]] inline void add_element(const element_kind& kind, const std::uint8_t* position,
                                               std::span<const name> names) {
    if (static_cast<std::size_t>(tokens) + 1 >= TOKEN_ELEMENTS) return;
    const auto c = static_cast<std::size_t>(tokens);
    tokens = add16(tokens, 1);
    token[c] = token_element{kind.type, kind.data, position};
    int values = values_before[c];
    switch (kind.how) {
        case element_class::mark: free_marks[free_count++] = c; break;
        case element_class::name:
            place_value(c, keep_name(names, read_u16(position + 1)), write_step::value);
            ++values;
            break;
        case element_class::formatted:
            place_value(c, keep_formatted(position, names), write_step::value);
            ++values;
            break;
        case element_class::binary:
            place_binary(c, *kind.op);
            --values;
            break;
        case element_class::unary: place_unary(c, *kind.op); break;
        case element_class::niladic:
        case element_class::fixed_call:
            match_functions(c);
            values += place_function(c, names);
            break;
        case element_class::counted_call:
            match_udfs(c);
            values += place_function(c, names);
            break;
        case element_class::other:
        case element_class::none: break;
    }
    values_before[c + 1] = values;
}

// The ")" that ends a call's argument list, outside the column count.
void write_call_close(std::FILE* out) {
    write_raw(out, ")");
    line_length = add16(line_length, 1);
}

}  // namespace

void begin_expression() {
    tokens = 0;
    depth = 0;
    free_count = 0;
    writer_count = 0;
    value_text_fill = 0;
    reset_stack();
}

std::size_t gather_elements(const std::uint8_t* bytes, std::size_t position, std::size_t end, std::size_t available,
                            std::span<const name> names) {
    while (position < end) {
        const std::uint8_t b = bytes[position];
        if (b == CODE_EXPR_BEGIN || b == CODE_EXPR_END) return position;
        const std::size_t length = item_length_within(bytes, position, available);
        if (length == 0) return ITEM_PAST_BLOCK;
        // Every other item is an element or nothing.
        if (const element_kind& kind = ELEMENT_KINDS[b]; kind.how != element_class::none) {
            add_element(kind, bytes + position, names);
        }
        position += length;
    }
    return position;
}

void write_expression(std::FILE* out) {
    if (writer_count == 0) return;
    // Only the first text can get a blank in front, when it is a value's:
    // every later one follows an operand or a closing of the same expression.
    const write_step first = writers[0].step;
    if (first == write_step::value || first == write_step::value_then_close) {
        current_write = WRITE_OPERAND;
        write_space(out);
    }
    last_write = WRITE_OPERAND;
    last_exp = current_exp;
    if (out != output_target) flush_output(out);
    for (std::size_t w = 0; w < writer_count; ++w) {
        const writer& step = writers[w];
        switch (step.step) {
            case write_step::close: write_call_close(out); break;
            case write_step::suffix: writef_padded(out, step.text); break;
            case write_step::value:
            case write_step::value_then_close: {
                const auto c = static_cast<std::size_t>(step.element);
                while (const auto text = pop(c)) writef_padded(out, *text);
                writef_padded(out, step.text);
                if (step.step == write_step::value_then_close) write_call_close(out);
                break;
            }
        }
    }
}

}  // namespace keldrave
