// Decodes side by side: many runs at once in one process, each with its own
// state, must give what each gives alone; so must a file whose blocks are
// decoded on worker threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/relayed_output.h"
#include "keldrave/keldrave.h"
#include "run/work_pool.h"
#include "support/fox_builder.h"

namespace keldrave::test {
namespace {

constexpr std::uint8_t IF = 0x25, ENDIF = 0x1E, STORE = 0x4A, PRINT = 0x02, USE = 0x51, DO = 0x18, ENDDO = 0x1D;
constexpr std::uint8_t TO = 0x6C, WHILE = 0x73, PLUS = 0x06, GREATER = 0x11, COMMA = 0x07;

// A block of `lines` lines drawn from the kinds a program holds: control
// structures, assignments, expressions with calls and constants, macro and
// literal lines. The same seed gives the same bytes.
bytes random_block(std::mt19937& pick, std::size_t lines) {
    bytes code;
    auto add = [&code](const bytes& record_bytes) {
        code.insert(code.end(), record_bytes.begin(), record_bytes.end());
    };
    for (std::size_t i = 0; i < lines; ++i) {
        const auto a = static_cast<std::uint16_t>(pick() % 4);
        const auto b = static_cast<std::uint16_t>(pick() % 4);
        const auto value = static_cast<std::uint8_t>(pick() % 200);
        switch (pick() % 8) {
            case 0: add(record(IF, {expr({name_item(a), byte_const(2, value), code_byte(GREATER)}), label(7)})); break;
            case 1: add(record(ENDIF)); break;
            case 2:
                add(record(STORE,
                           {expr({name_item(a), byte_const(1, value), code_byte(PLUS)}), code_byte(TO), name_item(b)}));
                break;
            case 3:
                add(record(PRINT, {expr({string_const("total of the day"), name_item(a), code_byte(PLUS)}),
                                   code_byte(COMMA), expr({mark(), name_item(b), call_name(a)})}));
                break;
            case 4: add(record(DO, {code_byte(WHILE), expr({code_byte(0xC7)}), label(3)})); break;
            case 5: add(record(ENDDO)); break;
            case 6: add(macro_line("USE  &dbf   INDEX [a  b] ")); break;
            default: add(literal_line("   a line of text, kept as it stands")); break;
        }
    }
    add(record(USE, {name_item(0)}));
    return code;
}

// A program of a main part and `procedures` procedures; some are cut short
// so that damaged files run side by side with whole ones.
bytes random_program(std::uint32_t seed) {
    std::mt19937 pick(seed);
    // Every fourth program has blocks enough for several runs of blocks on
    // the workers, so that runs finish out of their order.
    const bool many = seed % 4 == 3;
    const std::size_t procedures = many ? 100 + pick() % 200 : pick() % 6;
    fox_builder fox;
    fox.header(static_cast<std::uint16_t>(procedures));
    std::vector<std::string> directory;
    for (std::size_t k = 0; k <= procedures; ++k) {
        fox.block(random_block(pick, many ? 20 + pick() % 1500 : 20 + pick() % 400),
                  {"TOTAL", "COUNT", "NAME", "CUST"});
        if (k > 0) directory.push_back("PROC" + std::to_string(k));
    }
    fox.directory(directory);
    bytes data = fox.data();
    if (seed % 5 == 0) data.resize(data.size() * 2 / 3);
    return data;
}

struct decoded {
    std::string source;
    std::string console;
    int status = -1;
};

decoded decode(const bytes& input, unsigned jobs, std::optional<code_page> page = std::nullopt, bool crlf = false) {
    decoded d;
    options how;
    how.input_name = "in.fox";
    how.output_name = "out.prg";
    how.date = 634053909;
    how.jobs = jobs;
    how.page = page;
    how.crlf = crlf;
    d.status = decompile(input, how, d.source, d.console).status;
    return d;
}

TEST(SideBySide, RunsOnEightThreadsGiveWhatEachGivesAlone) {
    constexpr std::size_t FILES = 24;
    constexpr std::size_t THREADS = 8;
    constexpr std::size_t ROUNDS = 12;
    std::vector<bytes> inputs;
    std::vector<decoded> alone;
    for (std::uint32_t seed = 1; seed <= FILES; ++seed) {
        inputs.push_back(random_program(seed));
        alone.push_back(decode(inputs.back(), 1));
    }
    std::vector<std::vector<decoded>> got(THREADS);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t round = 0; round < ROUNDS; ++round) {
                const std::size_t f = (t * 7 + round * 5) % FILES;
                // Every third run also decodes its blocks on workers of its own.
                got[t].push_back(decode(inputs[f], round % 3 == 0 ? 3 : 1));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < THREADS; ++t) {
        for (std::size_t round = 0; round < ROUNDS; ++round) {
            const std::size_t f = (t * 7 + round * 5) % FILES;
            const decoded& d = got[t][round];
            EXPECT_EQ(d.status, alone[f].status) << "file " << f;
            EXPECT_EQ(d.console, alone[f].console) << "file " << f;
            EXPECT_EQ(d.source, alone[f].source) << "file " << f;
        }
    }
}

// Blocks on workers are written in block order, whatever the number of
// workers, and a failure in block k leaves the text of the blocks before it
// and block k's PROCEDURE line; with the source converted to UTF-8 and CR LF
// on its way out too.
TEST(SideBySide, BlocksOnWorkersGiveTheSameSourceAsOneThread) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const bytes input = random_program(seed);
        for (const bool converted : {false, true}) {
            const std::optional<code_page> page = converted ? std::optional(code_page::cp866) : std::nullopt;
            const decoded one = decode(input, 1, page, converted);
            for (const unsigned jobs : {2u, 3u, 8u}) {
                const decoded many = decode(input, jobs, page, converted);
                EXPECT_EQ(many.status, one.status) << "seed " << seed << ", " << jobs << " workers";
                EXPECT_EQ(many.console, one.console) << "seed " << seed << ", " << jobs << " workers";
                EXPECT_EQ(many.source, one.source) << "seed " << seed << ", " << jobs << " workers";
            }
        }
    }
}

// A pool that the system lets start fewer threads than asked, or none,
// runs every task all the same: on the threads it got, or on the caller.
TEST(SideBySide, APoolWithoutItsThreadsRunsEveryTask) {
    for (const unsigned startable : {0u, 1u, 3u}) {
        SCOPED_TRACE(std::to_string(startable) + " threads started");
        std::vector<int> ran(50, 0);
        {
            work_pool pool(8, startable);
            EXPECT_EQ(pool.workers(), startable);
            for (std::size_t i = 0; i < ran.size(); ++i) pool.submit([&ran, i] { ++ran[i]; });
            pool.wait();
        }
        EXPECT_EQ(ran, std::vector<int>(50, 1));
    }
}

// An output that keeps what it is given, and refuses every write from the
// `refuse_from`th on.
class kept_output final : public output {
public:
    explicit kept_output(std::size_t refuse_from) : refuse_from_(refuse_from) {}
    bool write(std::string_view bytes) override {
        if (writes_++ >= refuse_from_) return false;
        kept += bytes;
        return true;
    }
    std::string kept;

private:
    std::size_t refuse_from_;
    std::size_t writes_ = 0;
};

// The relay hands each piece to its thread while the next is made: every
// piece arrives whole and in order, the piece handed over last included,
// and a refused write is told by a later write and by close().
TEST(SideBySide, ARelayedOutputWritesEachPieceInOrderAndTellsARefusal) {
    std::string expected;
    kept_output whole(SIZE_MAX);
    {
        relayed_output relayed(whole);
        std::string piece;
        for (int i = 0; i < 2000; ++i) {
            piece.assign(static_cast<std::size_t>(i % 97) + 1, static_cast<char>('a' + i % 26));
            expected += piece;
            ASSERT_TRUE(relayed.write(piece));
        }
        EXPECT_TRUE(relayed.close());
    }
    EXPECT_EQ(whole.kept, expected);

    kept_output refusing(3);
    relayed_output relayed(refusing);
    bool all_taken = true;
    for (int i = 0; i < 100; ++i) all_taken = relayed.write("piece ") && all_taken;
    EXPECT_FALSE(all_taken);
    EXPECT_FALSE(relayed.close());
    EXPECT_EQ(refusing.kept, "piece piece piece ");
}

}  // namespace
}  // namespace keldrave::test
