// Decoding allocates nothing per line or per expression: the element array,
// the chain of expression texts and the text buffers are fixed, and the
// only heap blocks of a run are the driver's buffers for the names and the
// current block.
// Counted by replacing the global operator new, so this file is an
// executable of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "reader/name.h"
#include "reconstruct/code_stream.h"
#include "reconstruct/line_decoder.h"
#include "support/fox_builder.h"
#include "vocabulary/codes.h"

namespace {

std::size_t allocations = 0;
std::size_t failing_allocation = 0;  // when not 0, the allocation of this number fails

void* allocate(std::size_t size) {
    if (++allocations == failing_allocation) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
    if (++allocations == failing_allocation) throw std::bad_alloc();
    const auto align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Every form is replaced, so that no block is taken by one allocator and
// returned to another; under AddressSanitizer these replace its own too.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocate_aligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocate_aligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace keldrave::test {
namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// Drops what is written to it.
class discard_output final : public output {
public:
    bool write(std::string_view) override { return true; }
};

void* volatile escaped = nullptr;  // keeps the probe allocation from being optimised away

// Whether this build's allocations reach the counter at all.
bool counter_works() {
    const std::size_t before = allocations;
    escaped = ::operator new(16);
    ::operator delete(escaped);
    return allocations == before + 1;
}

const std::vector<std::string> NAMES{"TOTAL", "COUNT", "BALANCE", "ARR"};

// A block of `copies` copies of a group of records.
bytes repeated(const bytes& group, std::size_t copies) {
    bytes code;
    for (std::size_t i = 0; i < copies; ++i) code.insert(code.end(), group.begin(), group.end());
    return code;
}

struct line_kind {
    std::string_view what;
    bytes group;
};

// Every path of the decoder and the writers, each as a group of records.
const std::vector<line_kind>& line_kinds() {
    static const std::vector<line_kind> kinds{
        {"nested calls and operators", record(OPCODE_BARE, {name_item(0), code_byte(OPERATOR_EQUALS),
                                                            expr({mark(),
                                                                  name_item(1),
                                                                  byte_const(1, 1),
                                                                  code_byte(OPERATOR_GREATER),
                                                                  mark(),
                                                                  mark(),
                                                                  name_item(2),
                                                                  code_byte(FUNCTION_UPPER),
                                                                  byte_const(1, 2),
                                                                  code_byte(FUNCTION_SUBSTR),
                                                                  mark(),
                                                                  name_item(1),
                                                                  byte_const(2, 10),
                                                                  code_byte(FUNCTION_STR),
                                                                  code_byte(FUNCTION_IIF),
                                                                  mark(),
                                                                  name_item(1),
                                                                  byte_const(1, 2),
                                                                  call_name(3),
                                                                  code_byte(OPERATOR_PLUS),
                                                                  code_byte(OPERATOR_PARENTHESIS),
                                                                  name_item(2),
                                                                  code_byte(OPERATOR_TIMES)})})},
        {"IF, ELSE and ENDIF with labels",
         records({record(OPCODE_IF, {expr({mark(), code_byte(FUNCTION_EOF), code_byte(OPERATOR_NOT), name_item(0),
                                           byte_const(1, 5), code_byte(OPERATOR_GREATER), code_byte(OPERATOR_AND)}),
                                     label(0x0120)}),
                  record(OPCODE_STORE, {expr({byte_const(1, 0)}), code_byte(CLAUSE_TO), name_item(0),
                                        code_byte(CLAUSE_LIST_COMMA), name_item(1)}),
                  record(OPCODE_ELSE, {label(0x0140)}), record(OPCODE_ENDIF)})},
        {"DO CASE and DO WHILE",
         records(
             {record(OPCODE_DO, {code_byte(CLAUSE_CASE), label(0x0200)}),
              record(OPCODE_CASE, {expr({name_item(0), byte_const(1, 1), code_byte(OPERATOR_EQUALS)}), label(0x0210)}),
              record(OPCODE_DO, {code_byte(CLAUSE_WHILE), expr({code_byte(CONSTANT_TRUE)}), label(0x0220)}),
              record(OPCODE_ENDDO), record(OPCODE_OTHERWISE, {label(0x0230)}), record(OPCODE_ENDCASE)})},
        {"numbers of every width",
         record(OPCODE_PRINT, {expr({byte_const(3, 7)}), code_byte(CLAUSE_LIST_COMMA), expr({word_const(5, 1234)}),
                               code_byte(CLAUSE_LIST_COMMA), expr({double_const(8, 2, -1234.565)}),
                               code_byte(CLAUSE_LIST_COMMA), expr({double_const(0, 0, 12.5)})})},
        {"character constants, quoted and bare",
         records({record(OPCODE_AT,
                         {expr({byte_const(2, 10)}), code_byte(CLAUSE_LIST_COMMA), expr({byte_const(1, 5)}),
                          code_byte(CLAUSE_SAY),
                          expr({string_const("Total: "), mark(), code_byte(FUNCTION_DATE), code_byte(OPERATOR_PLUS)}),
                          code_byte(CLAUSE_GET), name_item(0)}),
                  record(OPCODE_FIND, {string_const(" padded")})})},
        {"macro lines", records({macro_line("IF &cond"), macro_line("USE  &dbf   INDEX &ndx"), record(OPCODE_ENDIF)})},
        {"literal lines", literal_line("      Customer accounts, printed as they stand")},
        {"long lines continued",
         record(OPCODE_PRINT,
                {expr({string_const("a text long enough to need a continuation line of its own"), name_item(0),
                       code_byte(OPERATOR_PLUS)}),
                 code_byte(CLAUSE_LIST_COMMA), expr({string_const("and a second one that needs another one too")})})},
        {"unknown opcodes and code bytes",
         record(0x99, {code_byte(0x00), name_item(7), code_byte(0xF2), code_byte(0x00), code_byte(CODE_SKIP_ONE),
                       code_byte(CODE_EXPR_END)})},
    };
    return kinds;
}

TEST(Allocation, DecodingABlockAllocatesNothing) {
    if (!counter_works()) GTEST_SKIP() << "this build's operator new does not reach the counter";
    discard_output out;
    const auto decoder = std::make_unique<block_decoder>(&out);
    const std::vector<name> names = loaded_names(NAMES);
    for (const line_kind& kind : line_kinds()) {
        // As many lines as a block holds, up to 1000 copies.
        const bytes code = repeated(kind.group, std::min<std::size_t>(1000, 65533 / kind.group.size()));
        const std::size_t before = allocations;
        decode_block(*decoder, code, names);
        flush_output(decoder->out.sink.buffer);
        EXPECT_EQ(allocations - before, 0u) << kind.what;
    }
}

// Allocations of one in-process run over a program of a main part and one
// procedure, each of `copies` copies of every line kind.
std::size_t allocations_of_run(std::size_t copies) {
    bytes group;
    for (const line_kind& kind : line_kinds()) group.insert(group.end(), kind.group.begin(), kind.group.end());
    const bytes block = repeated(group, copies);
    fox_builder fox;
    fox.header(1).block(block, {"TOTAL", "COUNT", "BALANCE", "ARR"}).block(block, {"TOTAL"}).directory({"REPORT"});

    discard_output out;
    discard_output screen;
    options how;
    how.input_name = "in.fox";
    how.output_name = "out.prg";
    how.date = 0;
    const std::size_t before = allocations;
    // The input as a file: the streaming form the command uses.
    memory_input in(fox.data());
    const int status = decompile(in, how, out, screen).status;
    const std::size_t counted = allocations - before;
    EXPECT_EQ(status, status_complete);
    return counted;
}

TEST(Allocation, AWholeRunAllocatesPerBlockNotPerLine) {
    if (!counter_works()) GTEST_SKIP() << "this build's operator new does not reach the counter";
    const std::size_t few = allocations_of_run(1);
    const std::size_t many = allocations_of_run(100);
    EXPECT_GT(few, 0u) << "the driver's buffers are heap blocks; a zero means nothing was counted";
    EXPECT_EQ(many, few) << "100 times the lines must not take more heap blocks";
}

// What a run of one of the library's modes left: its result in words, the
// output and the console.
struct mode_run {
    std::string result;
    std::string output;
    std::string console;
};

// The failures that lack of memory may end a run with: a string that
// cannot take the source is an output that cannot be written.
bool is_memory_failure(failure why) {
    return why == failure::no_memory || why == failure::no_memory_for_code || why == failure::no_memory_for_names ||
           why == failure::no_memory_for_procedure_names || why == failure::cannot_write_output;
}

// Lack of memory at any one allocation of a run ends it with a failure
// that says so (and for the classic run the termination banner, unless the
// console itself could not grow); nothing is thrown. Where the run can do
// without (no worker threads), it gives what it gives with memory. Each
// allocation of a whole run is made to fail in turn.
TEST(Allocation, LackOfMemoryAnywhereEndsTheRunWithAFailure) {
    if (!counter_works()) GTEST_SKIP() << "this build's operator new does not reach the counter";
    bytes group;
    for (const line_kind& kind : line_kinds()) group.insert(group.end(), kind.group.begin(), kind.group.end());
    fox_builder fox;
    fox.header(2).block(group, NAMES).block(group, {"TOTAL"}).block(group).directory({"REPORT", "TOTALS"});
    const bytes file = fox.data();
    options how;
    how.input_name = "in.fox";
    how.output_name = "out.prg";
    how.date = 0;

    struct mode {
        std::string_view name;
        unsigned jobs;
        mode_run (*run)(const bytes&, const options&);
    };
    const auto run_decompile = [](const bytes& data, const options& o) {
        mode_run m;
        const result r = decompile(data, o, m.output, m.console);
        failing_allocation = 0;  // what follows is the test's
        m.result = std::string(describe(r.failure)) + (is_memory_failure(r.failure) ? " (memory)" : "");
        return m;
    };
    const auto run_list = [](const bytes& data, const options&) {
        mode_run m;
        const list_result r = list(data, m.output);
        failing_allocation = 0;
        m.result = std::to_string(r.status) + (r.failure == failure::no_memory || r.status != 0 ? " (memory)" : "");
        return m;
    };
    const auto run_salvage = [](const bytes& data, const options& o) {
        mode_run m;
        const salvage_result r = salvage(data, o, m.output, m.console);
        failing_allocation = 0;
        const bool short_of_memory = r.message == describe(failure::no_memory) ||
                                     r.message == describe(failure::cannot_write_output) || r.message.empty();
        m.result = r.message + (short_of_memory ? " (memory)" : "");
        return m;
    };
    const std::vector<mode> modes{{"decompile", 1, run_decompile},
                                  {"decompile", 3, run_decompile},
                                  {"list", 1, run_list},
                                  {"salvage", 1, run_salvage}};
    for (const mode& m : modes) {
        how.jobs = m.jobs;
        const std::size_t before = allocations;
        const mode_run whole = m.run(file, how);
        const std::size_t total = allocations - before;
        ASSERT_EQ(whole.result.find("(memory)"), std::string::npos) << m.name;
        for (std::size_t k = 1; k <= total; ++k) {
            failing_allocation = allocations + k;
            mode_run short_of_memory;
            EXPECT_NO_THROW(short_of_memory = m.run(file, how)) << m.name << ", allocation " << k;
            failing_allocation = 0;
            if (short_of_memory.result.find("(memory)") == std::string::npos) {
                // Done without the memory: the same run.
                EXPECT_EQ(short_of_memory.result, whole.result) << m.name << ", allocation " << k;
                EXPECT_EQ(short_of_memory.output, whole.output) << m.name << ", allocation " << k;
                continue;
            }
            if (m.name == "decompile" && short_of_memory.result != "Can not write output file (memory)") {
                EXPECT_TRUE(short_of_memory.console.empty() ||
                            short_of_memory.console.find("execution terminated") != std::string::npos)
                    << m.name << ", allocation " << k << ":\n"
                    << short_of_memory.console;
            }
        }
    }
}

}  // namespace
}  // namespace keldrave::test
