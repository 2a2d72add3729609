/*
 * Generates repeatable random programs in compiled form for the benchmarks to decode. A generator
 * turns a seed into line records: it draws a statement, writes its expressions operands first,
 * adds the result to the block while it fits, and pads the rest to the asked length. write_program
 * works out how many blocks the wanted size needs and writes header, blocks and directory in that
 * order; program_bytes reads such a file back into memory. Each random choice draws from the
 * generator's single engine, so adding, removing or reordering a draw changes what follows for the
 * same seed.
 */
#include "bench/bench_program.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string_view>

#include "reconstruct/code_stream.h"
#include "vocabulary/codes.h"
#include "vocabulary/tables.h"

namespace keldrave::bench {

using test::bytes;

namespace {

// Puts more bytes behind the ones gathered so far.
void append(bytes& to, const bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Built-ins of one argument and of two, by argument count in the table.
constexpr std::array<std::uint8_t, 12> ONE_ARGUMENT{
    FUNCTION_UPPER, FUNCTION_TRIM,  FUNCTION_LEN, FUNCTION_VAL,  FUNCTION_INT,   FUNCTION_ABS,
    FUNCTION_LTRIM, FUNCTION_RTRIM, FUNCTION_CHR, FUNCTION_YEAR, FUNCTION_MONTH, FUNCTION_LOWER,
};
constexpr std::array<std::uint8_t, 6> TWO_ARGUMENTS{FUNCTION_LEFT, FUNCTION_RIGHT, FUNCTION_MAX,
                                                    FUNCTION_MOD,  FUNCTION_ROUND, FUNCTION_AT};

// Whether every built-in of `codes` takes `count` arguments, so that the
// expressions built with them are whole.
template <std::size_t N>
constexpr bool take_arguments(const std::array<std::uint8_t, N>& codes, std::int16_t count) {
    return std::all_of(codes.begin(), codes.end(), [count](std::uint8_t code) {
        // A negative index means the code has no entry in the function table, so that test must
        // come before the lookup.
        const auto k = function_index[code];
        return k >= 0 && function[static_cast<std::size_t>(k)].data == count && !is_variable_argument_function(code);
    });
}
// A change to the lists or the table that breaks the counts stops the build here, before a block
// can hold a function with too few or too many operands.
static_assert(take_arguments(ONE_ARGUMENT, 1) && take_arguments(TWO_ARGUMENTS, 2));

// Repeated entries are drawn more often: PLUS fills three of the six places and so makes up half
// of the operators.
constexpr std::array<std::uint8_t, 6> ARITHMETIC{OPERATOR_PLUS,   OPERATOR_MINUS, OPERATOR_TIMES,
                                                 OPERATOR_DIVIDE, OPERATOR_PLUS,  OPERATOR_PLUS};
constexpr std::array<std::uint8_t, 8> COMPARISON{OPERATOR_LESS,     OPERATOR_LESS_EQUAL, OPERATOR_NOT_EQUAL,
                                                 OPERATOR_EQUALS,   OPERATOR_GREATER,    OPERATOR_GREATER_EQUAL,
                                                 OPERATOR_CONTAINS, OPERATOR_EQUALS};

// No word is longer than 8 characters, because block_names may add an underscore and a digit, and
// a stored name holds 10.
constexpr std::array<std::string_view, 24> NAME_WORDS{
    "TOTAL",   "COUNT",   "BALANCE", "CUSTNO", "NAME",     "ADDRESS", "CITY",    "CHOICE",
    "LINE",    "AMOUNT",  "TAX",     "RATE",   "ITEMS",    "PRICE",   "QTY",     "DISCOUNT",
    "INVDATE", "DUEDATE", "STATUS",  "REMARK", "MENUPICK", "PAGENO",  "PRINTED", "ACCOUNTS",
};
constexpr std::array<std::string_view, 12> TEXT_WORDS{
    "Customer", "account", "balance", "total", "invoice", "due", "press", "any", "key", "to", "continue", "report",
};
constexpr std::array<std::string_view, 8> MACROS{
    "USE &dbf INDEX &ndx",     "REPLACE &fld WITH &val", "SET FILTER TO &cond", "DO &prog WITH &arg",
    "STORE &expr TO m.result", "SELECT &area",           "SET ORDER TO &order", "? &heading",
};

// A record holds its opcode and at most 254 code bytes.
constexpr std::size_t MAX_RECORD_BODY = 254;

// Builds line records, and the expressions in them, from one stream of random numbers. Methods
// that take a bytes reference add to its end; the others that build code return a finished piece.
// Postfix order lets value and condition write the operands first and the operator behind them,
// with no tree in between.
class generator {
public:
    explicit generator(std::uint32_t seed) : random_(seed) {}

    // The code bytes of one block, exactly `code_bytes` long when that is 2
    // or more.
    bytes block(std::size_t code_bytes) {
        bytes code;
        code.reserve(code_bytes);
        const std::size_t closing = 2;  // the RETURN record
        int misses = 0;
        // After four misses in a row only simple lines are tried, until one fits and resets the
        // count; after sixteen the gap is left to the filler below. Keeping two bytes back in the
        // size test guarantees that RETURN still has room.
        while (misses < 16 && code.size() + closing < code_bytes) {
            const bytes unit = misses < 4 ? statement(0) : simple_line();
            if (code.size() + unit.size() + closing <= code_bytes) {
                append(code, unit);
                misses = 0;
            } else {
                ++misses;
            }
        }
        // Fill what is left with lines that carry nothing, SKIP of two bytes
        // or three, and end with RETURN, so that the block is exactly full.
        std::size_t left = code_bytes - code.size();
        // Five bytes take the three-byte SKIP, since a two-byte one would leave three. From 7 the
        // loop writes two bytes, then three, and leaves 2 for RETURN. It ends with 3 only when the
        // gap was 3 from the start, and then RETURN carries the extra byte.
        while (left >= 4) {
            const bytes filler =
                left == 5 ? test::record(OPCODE_SKIP, {test::code_byte(CODE_SKIP_ONE)}) : test::record(OPCODE_SKIP);
            append(code, filler);
            left -= filler.size();
        }
        const bytes end =
            left == 3 ? test::record(OPCODE_RETURN, {test::code_byte(CODE_SKIP_ONE)}) : test::record(OPCODE_RETURN);
        // Fewer than 2 bytes are left only when code_bytes itself is 0 or 1, and the block is then
        // empty.
        if (left >= 2) append(code, end);
        return code;
    }

private:
    std::mt19937 random_;

    // Takes the remainder of a draw, so n must not be zero and the result runs from 0 to n - 1.
    std::uint32_t pick(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    bool chance(std::uint32_t percent) { return pick(100) < percent; }
    template <typename T, std::size_t N>
    T any(const std::array<T, N>& list) {
        return list[pick(static_cast<std::uint32_t>(N))];
    }

    // An index into the names stored with the block, so a block made of these lines needs all
    // NAMES_PER_BLOCK names beside it.
    std::uint16_t some_name() { return static_cast<std::uint16_t>(pick(NAMES_PER_BLOCK)); }
    std::uint16_t label() { return static_cast<std::uint16_t>(pick(0xFFFF)); }

    std::string words(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) text += ' ';
            text += any(TEXT_WORDS);
        }
        return text;
    }

    // ---- Expressions, in the stored postfix order ----

    void leaf(bytes& e) {
        bytes item;
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
            case 3: item = test::name_item(some_name()); break;
            case 4:
                item = test::byte_const(static_cast<std::uint8_t>(1 + pick(2)), static_cast<std::uint8_t>(pick(100)));
                break;
            case 5:
                item = test::word_const(static_cast<std::uint8_t>(pick(6)), static_cast<std::uint16_t>(pick(60000)));
                break;
            case 6:
                // Gives hundredths from -200.00 to 9799.99, so a few constants are negative.
                item = test::double_const(static_cast<std::uint8_t>(4 + pick(8)), static_cast<std::uint8_t>(pick(4)),
                                          static_cast<double>(pick(1000000)) / 100.0 - 200.0);
                break;
            case 7: item = test::string_const(words(1 + pick(3))); break;
            // A call without arguments keeps its mark, followed directly by the function code.
            case 8: item = test::join({test::mark(), test::code_byte(FUNCTION_DATE)}); break;
            default: item = test::code_byte(chance(50) ? CONSTANT_TRUE : CONSTANT_FALSE); break;
        }
        append(e, item);
    }

    // Appends one complete operand, whatever shape is drawn, so a caller can put its operator
    // right behind it. Each nested call gets a smaller depth, and at zero or below only a leaf is
    // written, which ends the recursion. A quarter of the other draws are leaves too, so an
    // expression is often shallower than its depth allows.
    void value(bytes& e, int depth) {
        if (depth <= 0) {
            leaf(e);
            return;
        }
        const std::uint32_t kind = pick(20);
        if (kind < 5) {
            leaf(e);
        } else if (kind < 10) {  // a op b
            value(e, depth - 1);
            value(e, depth - 1);
            e.push_back(any(ARITHMETIC));
        } else if (kind < 13) {  // F(a)
            // The mark opens the argument list and the function code closes it: MAX(a,b) is stored
            // as mark, a, b, MAX.
            e.push_back(CODE_MARK);
            value(e, depth - 1);
            e.push_back(any(ONE_ARGUMENT));
        } else if (kind < 15) {  // F(a,b)
            e.push_back(CODE_MARK);
            value(e, depth - 1);
            value(e, depth - 1);
            e.push_back(any(TWO_ARGUMENTS));
        } else if (kind == 15) {  // STR(a,w,d) or SUBSTR(a,s[,n])
            e.push_back(CODE_MARK);
            value(e, depth - 1);
            leaf(e);
            const bool three = chance(50);
            if (three) leaf(e);
            // Three arguments give STR without another draw; with two, an even chance decides
            // between STR and SUBSTR.
            e.push_back(three || chance(50) ? FUNCTION_STR : FUNCTION_SUBSTR);
        } else if (kind == 16) {  // arr(i[,j])
            e.push_back(CODE_MARK);
            value(e, depth - 1);
            if (chance(40)) value(e, depth - 1);
            append(e, test::call_name(some_name()));
        } else if (kind == 17) {  // (a)
            value(e, depth - 1);
            e.push_back(OPERATOR_PARENTHESIS);
        } else if (kind == 18) {  // -a
            value(e, depth - 1);
            e.push_back(OPERATOR_NEGATE);
        } else {  // IIF(c,a,b)
            e.push_back(CODE_MARK);
            condition(e, depth - 1);
            value(e, depth - 1);
            value(e, depth - 1);
            e.push_back(FUNCTION_IIF);
        }
    }

    // Appends one logical value. At depth zero or below it is a comparison whose two values get a
    // negative depth and become leaves, so this recursion ends together with that of value.
    void condition(bytes& e, int depth) {
        const std::uint32_t kind = depth <= 0 ? 0 : pick(10);
        if (kind < 5) {
            value(e, depth - 1);
            value(e, depth - 1);
            e.push_back(any(COMPARISON));
        } else if (kind < 8) {
            condition(e, depth - 1);
            condition(e, depth - 1);
            e.push_back(chance(60) ? OPERATOR_AND : OPERATOR_OR);
            if (chance(30)) e.push_back(OPERATOR_PARENTHESIS);
        } else if (kind == 8) {
            condition(e, depth - 1);
            e.push_back(OPERATOR_NOT);
        } else {  // .NOT. EOF()
            e.insert(e.end(), {CODE_MARK, FUNCTION_EOF, OPERATOR_NOT});
        }
    }

    // An expression item of at most `room` bytes: shallower until one fits.
    bytes expression(std::size_t room, int depth, bool logical = false) {
        // The length is known only once the item is built, so one that is too long is dropped and
        // drawn anew, three times at each depth. Starting from depth 2, that makes nine attempts
        // at most.
        for (int d = depth; d >= 0; --d) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                bytes e{CODE_EXPR_BEGIN};
                if (logical) {
                    condition(e, d);
                } else {
                    value(e, d);
                }
                e.push_back(CODE_EXPR_END);
                if (e.size() <= room) return e;
            }
        }
        // These four bytes are returned without a look at `room`; the smallest room asked for in
        // this class is 40.
        return {CODE_EXPR_BEGIN, CODE_MARK, FUNCTION_DATE, CODE_EXPR_END};
    }

    int depth() { return 1 + static_cast<int>(pick(4)); }

    // A record from its parts; the opcode alone when they would not fit
    // one, so that a structure keeps its closing line.
    static bytes line(std::uint8_t opcode, std::initializer_list<bytes> items) {
        std::size_t size = 0;
        for (const bytes& item : items) size += item.size();
        return size > MAX_RECORD_BODY ? test::record(opcode) : test::record(opcode, items);
    }

    // ---- Lines ----

    bytes assignment() {
        const bytes target = test::name_item(some_name());
        // The 4 bytes held back are for the target and the equals sign; line still checks the sum.
        return line(OPCODE_BARE,
                    {target, test::code_byte(OPERATOR_EQUALS), expression(MAX_RECORD_BODY - 4, depth() + 1)});
    }

    bytes store() {
        // An expression of at most 200 bytes leaves 54 for the targets and clause codes. Items in
        // braces are evaluated from left to right, so the draws happen in the order written.
        return line(OPCODE_STORE, {expression(200, depth()), test::code_byte(CLAUSE_TO), test::name_item(some_name()),
                                   test::code_byte(CLAUSE_LIST_COMMA), test::name_item(some_name())});
    }

    bytes say_get() {
        const auto row = static_cast<std::uint8_t>(pick(24));
        const auto column = static_cast<std::uint8_t>(pick(70));
        const bytes where = test::join({test::expr({test::byte_const(2, row)}), test::code_byte(CLAUSE_LIST_COMMA),
                                        test::expr({test::byte_const(2, column)})});
        if (chance(50)) {
            return line(OPCODE_AT,
                        {where, test::code_byte(CLAUSE_SAY), test::expr({test::string_const(words(2 + pick(4)))}),
                         test::code_byte(CLAUSE_GET), test::name_item(some_name()), test::code_byte(CLAUSE_PICTURE),
                         test::expr({test::string_const("@!")})});
        }
        return line(OPCODE_AT, {where, test::code_byte(CLAUSE_SAY), expression(200, depth() + 1)});
    }

    // A long line: its text passes column 72 and is continued with ";".
    bytes long_line() {
        if (chance(50)) {
            // Ten words of 8 letters with nine spaces make 89 characters at most. With 120 bytes
            // for the expression, 45 of the 254 remain for the codes around them.
            return line(OPCODE_PRINT, {test::expr({test::string_const(words(6 + pick(5)))}),
                                       test::code_byte(CLAUSE_LIST_COMMA), expression(120, 3)});
        }
        return line(OPCODE_REPLACE,
                    {test::name_item(some_name()), test::code_byte(CLAUSE_WITH), expression(MAX_RECORD_BODY - 5, 5)});
    }

    // Each of the twelve kinds is equally likely. plain_line takes one of these in three draws out
    // of ten, and block turns to them when larger units no longer fit.
    bytes simple_line() {
        switch (pick(12)) {
            case 0: return line(OPCODE_SKIP, {});
            case 1: return line(OPCODE_SET, {test::code_byte(CLAUSE_TALK), test::code_byte(CLAUSE_OFF)});
            case 2:
                return line(OPCODE_USE, {test::string_const("customers"), test::code_byte(CLAUSE_INDEX),
                                         test::string_const("custno")});
            case 3: return line(OPCODE_DO, {test::name_item(some_name())});
            case 4: return line(OPCODE_GOTO, {test::code_byte(CLAUSE_TOP)});
            case 5: return line(OPCODE_SELECT, {test::byte_const(1, static_cast<std::uint8_t>(1 + pick(9)))});
            case 6: return line(OPCODE_SEEK, {expression(60, 1)});
            case 7: return test::macro_line(any(MACROS));
            case 8:
                return line(OPCODE_REPLACE,
                            {test::code_byte(CLAUSE_ALL), test::name_item(some_name()), test::code_byte(CLAUSE_WITH),
                             expression(80, 2), test::code_byte(CLAUSE_FOR), expression(80, 2, true)});
            case 9: return line(OPCODE_CLEAR, {});
            case 10: return line(OPCODE_READ, {});
            default:
                return line(OPCODE_STORE,
                            {expression(40, 0), test::code_byte(CLAUSE_TO), test::name_item(some_name())});
        }
    }

    bytes plain_line() {
        switch (pick(10)) {
            case 0:
            case 1:
            case 2: return assignment();
            case 3: return store();
            case 4:
            case 5: return say_get();
            case 6: return long_line();
            default: return simple_line();
        }
    }

    void body(bytes& out, int nesting, std::uint32_t most) {
        // At least one statement is written, so no branch or loop stays empty.
        const std::uint32_t lines = 1 + pick(most);
        for (std::uint32_t i = 0; i < lines; ++i) {
            append(out, statement(nesting));
        }
    }

    // A balanced group of records: one line, or a whole control structure.
    bytes statement(int nesting) {
        // Kinds from 16 up open a control structure and can be drawn only while nesting is below
        // 3, which ends the recursion through body. An IF at nesting 0 can hold one at 1, and that
        // one another at 2, whose body gets 3 and holds only single lines and TEXT groups.
        const std::uint32_t kind = pick(nesting < 3 ? 20 : 16);
        bytes out;
        if (kind < 15) return plain_line();
        if (kind == 15) {  // TEXT ... ENDTEXT
            out = line(OPCODE_TEXT, {});
            const std::uint32_t lines = 1 + pick(4);
            for (std::uint32_t i = 0; i < lines; ++i) {
                append(out, test::literal_line(std::string(pick(8), ' ') + words(3 + pick(6))));
            }
            append(out, line(OPCODE_ENDTEXT, {}));
            return out;
        }
        if (kind < 18) {  // IF ... [ELSE ...] ENDIF
            // The label is a random number, not the position of the ELSE or ENDIF written below.
            out = line(OPCODE_IF, {expression(MAX_RECORD_BODY - 6, depth(), true), test::label(label())});
            body(out, nesting + 1, 4);
            if (chance(50)) {
                append(out, line(OPCODE_ELSE, {test::label(label())}));
                body(out, nesting + 1, 3);
            }
            append(out, line(OPCODE_ENDIF, {}));
            return out;
        }
        if (kind == 18) {  // DO WHILE ... ENDDO
            out = line(OPCODE_DO, {test::code_byte(CLAUSE_WHILE), expression(MAX_RECORD_BODY - 6, depth(), true),
                                   test::label(label())});
            body(out, nesting + 1, 5);
            append(out, line(OPCODE_ENDDO, {}));
            return out;
        }
        // DO CASE ... CASE ... OTHERWISE ... ENDCASE
        out = line(OPCODE_DO, {test::code_byte(CLAUSE_CASE), test::label(label())});
        // Two to four CASE branches are followed by an OTHERWISE. Their bodies go two levels
        // deeper instead of one, so a DO CASE at nesting 1 already has bodies without further
        // structures.
        const std::uint32_t cases = 2 + pick(3);
        for (std::uint32_t i = 0; i < cases; ++i) {
            append(out, line(OPCODE_CASE, {expression(MAX_RECORD_BODY - 6, depth(), true), test::label(label())}));
            body(out, nesting + 2, 3);
        }
        append(out, line(OPCODE_OTHERWISE, {test::label(label())}));
        body(out, nesting + 2, 2);
        append(out, line(OPCODE_ENDCASE, {}));
        return out;
    }
};

bool put(std::FILE* out, const test::fox_builder& part) {
    const bytes& data = part.data();
    return std::fwrite(data.data(), 1, data.size(), out) == data.size();
}

// Writes six digits with leading zeros: 42 gives PROC000042, ten characters. The names stay
// distinct up to 999999, above the 65535 procedures a program can have.
std::string procedure_name(std::size_t k) {
    std::string text = "PROC";
    for (std::size_t scale = 100000; scale > 0; scale /= 10) text += static_cast<char>('0' + k / scale % 10);
    return text;
}

}  // namespace

std::vector<std::string> block_names() {
    std::vector<std::string> list;
    list.reserve(NAMES_PER_BLOCK);
    for (std::size_t i = 0; i < NAMES_PER_BLOCK; ++i) {
        std::string text(NAME_WORDS[i % NAME_WORDS.size()]);
        // The second round through the 24 words gets a suffix, so entry 24 is TOTAL_1. The
        // quotient stays a single digit while NAMES_PER_BLOCK is at most 240.
        if (i >= NAME_WORDS.size()) text = text.substr(0, 8) + "_" + static_cast<char>('0' + i / NAME_WORDS.size());
        list.push_back(text);
    }
    return list;
}

bytes block_code(std::size_t code_bytes, std::uint32_t seed) { return generator(seed).block(code_bytes); }

bool write_program(std::FILE* out, std::size_t size_bytes, std::uint32_t seed) {
    // These sizes must match what the builder writes, because the block count and the last block's
    // length are computed from them in advance.
    constexpr std::size_t header_bytes = 34;
    constexpr std::size_t directory_entry = 14;
    constexpr std::size_t block_frame = 2 + 4 + 10 * NAMES_PER_BLOCK;  // length, trailer, names
    constexpr std::size_t smallest_code = 64;
    // Every block but the last is full; the last takes what is left.
    const std::size_t full = block_frame + MAX_CODE_BYTES + directory_entry;
    // The main block has no directory entry, hence the one subtracted. One full block makes a file
    // of 66053 bytes, so 100000 takes two. The limit is 65536 because the header's count, one
    // less, is a 16-bit number.
    std::size_t blocks = 1;
    while (header_bytes + blocks * full - directory_entry < size_bytes && blocks < 65536) ++blocks;
    const std::size_t before_last = header_bytes + (blocks - 1) * full;
    // For 100000 bytes, before_last is 66067 and the last block gets 33447 code bytes. The
    // comparison comes first because the unsigned subtraction could wrap. The minimum of 64 can
    // make the file longer than asked: 66054 gives 66617.
    const std::size_t last_code = size_bytes > before_last + block_frame
                                      ? std::max(size_bytes - before_last - block_frame, smallest_code)
                                      : smallest_code;

    const std::vector<std::string> names = block_names();
    // One generator serves all blocks, so each block depends on those drawn before it.
    generator lines(seed);
    test::fox_builder head;
    head.header(static_cast<std::uint16_t>(blocks - 1));
    if (!put(out, head)) return false;
    // Each block is built, written and released before the next, so memory holds one block's bytes
    // however large the program is.
    for (std::size_t k = 0; k < blocks; ++k) {
        test::fox_builder part;
        // The cap on last_code matters only at the limit of 65536 blocks, when more was asked for
        // than they can hold.
        part.block(lines.block(k + 1 < blocks ? MAX_CODE_BYTES : std::min(last_code, MAX_CODE_BYTES)), names);
        if (!put(out, part)) return false;
    }
    std::vector<std::string> procedures;
    procedures.reserve(blocks - 1);
    for (std::size_t k = 1; k < blocks; ++k) procedures.push_back(procedure_name(k));
    test::fox_builder directory;
    directory.directory(procedures);
    return put(out, directory);
}

std::vector<unsigned char> program_bytes(std::size_t size_bytes, std::uint32_t seed) {
    // The temporary file is removed when it is closed, and the unique_ptr closes it on each return
    // path; for a null pointer it does not call fclose.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file || !write_program(file.get(), size_bytes, seed)) return {};
    const long size = std::ftell(file.get());
    if (size <= 0) return {};
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    // Besides going back to the start, this is the repositioning that C requires between writing
    // and reading one stream.
    std::rewind(file.get());
    if (std::fread(data.data(), 1, data.size(), file.get()) != data.size()) return {};
    return data;
}

}  // namespace keldrave::bench
