// Code pages: the characters of their bytes, the conversion to UTF-8 with
// its word-at-a-time path, and a run's source, transcript, salvage and
// listing read in a code page or written with CR LF line ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <iconv.h>
#endif

#include "keldrave/code_page.h"
#include "keldrave/keldrave.h"
#include "support/fox_builder.h"
#include "text/converted_output.h"
#include "vocabulary/codes.h"

namespace keldrave::test {
namespace {

// UTF-8 written here the plain way, apart from the library's tables.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// `bytes` read in `page` one byte at a time.
std::string bytewise(std::string_view bytes, code_page page) {
    std::string s;
    for (const char c : bytes) s += utf8(code_point(page, static_cast<std::uint8_t>(c)));
    return s;
}

bool has_undefined(std::string_view bytes, code_page page) {
    for (const char c : bytes) {
        if (code_point(page, static_cast<std::uint8_t>(c)) == REPLACEMENT_CHARACTER) return true;
    }
    return false;
}

std::string high_bytes() {
    std::string s;
    for (int b = 0x80; b <= 0xFF; ++b) s += static_cast<char>(b);
    return s;
}

// ---- The tables ----

struct spot_check {
    unsigned page;
    std::uint8_t byte;
    char32_t character;
};

// Rows read off the code pages' published charts.
constexpr spot_check SPOT_CHECKS[] = {
    {437, 0x80, 0x00C7},  {437, 0xE1, 0x00DF},  {737, 0x80, 0x0391},  {737, 0xE0, 0x03C9},
    {850, 0xC7, 0x00C3},  {850, 0xA5, 0x00D1},  {852, 0xA5, 0x0105},  {852, 0x9F, 0x010D},
    {857, 0xA6, 0x011E},  {857, 0xD5, 0xFFFD},  {860, 0x84, 0x00E3},  {861, 0x8B, 0x00D0},
    {863, 0x84, 0x00C2},  {865, 0x9B, 0x00F8},  {866, 0x8E, 0x041E},  {866, 0xA0, 0x0430},
    {866, 0xE0, 0x0440},  {1250, 0x8A, 0x0160}, {1250, 0xB9, 0x0105}, {1251, 0xC0, 0x0410},
    {1251, 0x98, 0xFFFD}, {1252, 0x80, 0x20AC}, {1252, 0x81, 0xFFFD}, {1252, 0xDF, 0x00DF},
    {1252, 0x41, 0x0041}, {866, 0x0A, 0x000A},
};

TEST(CodePageTables, SpotChecksGiveThePublishedCharacters) {
    for (const spot_check& row : SPOT_CHECKS) {
        const std::optional<code_page> page = code_page_numbered(row.page);
        ASSERT_TRUE(page) << row.page;
        EXPECT_EQ(code_point(*page, row.byte), row.character) << row.page << " byte " << int{row.byte};
    }
}

TEST(CodePageTables, NumbersNameThePagesAndNothingElse) {
    EXPECT_EQ(known_code_page_numbers(), "437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 1250, 1251, 1252");
    for (const code_page page : known_code_pages()) {
        EXPECT_EQ(code_page_numbered(static_cast<unsigned>(page)), page);
    }
    for (const unsigned number : {0u, 1u, 436u, 1200u, 65001u, 65536u + 437u}) {
        EXPECT_FALSE(code_page_numbered(number)) << number;
    }
}

#if defined(__linux__)
// Every byte of every page as glibc's iconv converts it, the table's
// source: a byte iconv refuses is one the page leaves undefined.
TEST(CodePageTables, EveryByteIsWhatIconvMakesOfIt) {
    for (const code_page page : known_code_pages()) {
        const std::string name = "CP" + std::to_string(static_cast<unsigned>(page));
        const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name << " is not known to iconv here";
        for (unsigned b = 0; b <= 0xFF; ++b) {
            char in = static_cast<char>(b);
            char out[8] = {};
            char* in_at = &in;
            char* out_at = out;
            std::size_t in_left = 1;
            std::size_t out_left = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const std::size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
            char32_t expected = REPLACEMENT_CHARACTER;
            if (done != static_cast<std::size_t>(-1) && out_left == sizeof out - 4) {
                const auto byte = [&out](int i) { return static_cast<char32_t>(static_cast<std::uint8_t>(out[i])); };
                expected = byte(0) | byte(1) << 8 | byte(2) << 16;
            }
            // Below 0x80 every byte is itself, as the source keeps its control bytes.
            if (b < 0x80) expected = b;
            EXPECT_EQ(code_point(page, static_cast<std::uint8_t>(b)), expected) << name << " byte " << b;
        }
        iconv_close(cd);
    }
}
#endif

// ---- The conversion ----

// Texts around the word-at-a-time path's limits: plain runs of every length
// up to two words, a high byte before, inside and after them, and all 256
// bytes.
std::vector<std::string> conversion_texts() {
    std::vector<std::string> texts{"", high_bytes()};
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    texts.push_back(all);
    for (std::size_t run = 0; run <= 17; ++run) {
        const std::string plain(run, 'a');
        texts.push_back(plain + "\x80");
        texts.push_back("\xFF" + plain);
        texts.push_back(plain + "\x81" + plain + "\n" + plain);
    }
    return texts;
}

TEST(AppendUtf8, WordsAtATimeGiveWhatEachByteGives) {
    for (const code_page page : known_code_pages()) {
        for (const std::string& text : conversion_texts()) {
            std::string out = "kept ";
            const bool defined = append_utf8(out, text, page);
            EXPECT_EQ(out, "kept " + bytewise(text, page)) << static_cast<unsigned>(page) << " " << text.size();
            EXPECT_EQ(defined, !has_undefined(text, page)) << static_cast<unsigned>(page);
        }
    }
}

std::string with_crlf(std::string_view text) {
    std::string s;
    for (const char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

// A source's conversion, handed over in pieces of every size, with a part
// kept as it is: the same bytes as the text converted at once.
TEST(ConvertedOutput, PiecesAndKeptBytesGiveWhatTheWholeTextGives) {
    std::vector<std::string> texts = conversion_texts();
    texts.emplace_back("\n\x0B\n\n\x0B\x0A\x0B\xE9\n");  // a byte a break's test may take for one
    for (const std::string& text : texts) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{9}, text.size() + 1}) {
            for (const std::size_t kept : {std::size_t{0}, std::size_t{3}}) {
                const std::size_t k = std::min(kept, text.size());
                std::string written;
                string_output to(written);
                converted_output conversion(to, code_page::cp1252, true);
                conversion.keep_next(k);
                for (std::size_t at = 0; at < text.size(); at += piece) conversion.write(text.substr(at, piece));
                const std::string expected =
                    with_crlf(text.substr(0, k)) + with_crlf(bytewise(text.substr(k), code_page::cp1252));
                EXPECT_EQ(written, expected) << text.size() << " in pieces of " << piece;
                EXPECT_EQ(conversion.replaced(), has_undefined(text.substr(k), code_page::cp1252));
            }
        }
    }
}

// ---- Runs ----

// A program with every byte from 0x80 up in a string, in names, in a
// literal line, in a macro line and in a procedure's name.
bytes every_high_byte() {
    const std::string high = high_bytes();
    std::vector<std::string> names;
    for (std::size_t at = 0; at < high.size(); at += 10) names.push_back(high.substr(at, 10));
    bytes code = records({record(OPCODE_PRINT, {expr({string_const(high)})}), literal_line(high.substr(0, 64)),
                          macro_line("USE &" + high.substr(64, 64))});
    for (std::uint16_t i = 0; i < names.size(); ++i) {
        const bytes line = record(OPCODE_PRINT, {expr({name_item(i)})});
        code.insert(code.end(), line.begin(), line.end());
    }
    return fox_builder()
        .header(2)
        .block(code, names)
        .block(record(OPCODE_RETURN))
        .block(record(OPCODE_RETURN))
        .directory({"\x80\x9A\xA5", "\xE0\xFE\xFF"})
        .data();
}

struct page_run {
    std::string source;
    std::string console;
    result outcome;
};

// A run's options, under file names that are UTF-8 already.
options run_options(std::optional<code_page> page, bool crlf = false, unsigned jobs = 1) {
    options how;
    how.input_name = "caf\xC3\xA9.fox";
    how.output_name = "caf\xC3\xA9.prg";
    how.date = 634053909;
    how.jobs = jobs;
    how.page = page;
    how.crlf = crlf;
    return how;
}

page_run run_in(const bytes& fox, std::optional<code_page> page, bool crlf, unsigned jobs) {
    page_run r;
    r.outcome = decompile(fox, run_options(page, crlf, jobs), r.source, r.console);
    return r;
}

// The stored source as a run in `page` must write it: its header comment
// (four lines) and end comment as they are, every other byte read in the
// page.
std::string in_page(const std::string& stored, code_page page) {
    std::size_t header = 0;
    for (int line = 0; line < 4; ++line) header = stored.find('\n', header) + 1;
    const std::size_t end = stored.rfind("\n*   EOF ");
    return stored.substr(0, header) + bytewise(stored.substr(header, end - header), page) + stored.substr(end);
}

TEST(SourceInACodePage, EveryTextFromTheProgramIsReadInThePageAndTheFileNamesAreKept) {
    const bytes fox = every_high_byte();
    const page_run stored = run_in(fox, std::nullopt, false, 1);
    ASSERT_EQ(stored.outcome.status, status_complete) << stored.console;
    for (const code_page page : known_code_pages()) {
        for (const unsigned jobs : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(static_cast<unsigned>(page)) + ", " + std::to_string(jobs) + " jobs");
            const page_run r = run_in(fox, page, false, jobs);
            EXPECT_EQ(r.source, in_page(stored.source, page));
            // The transcript's procedure names are read in the page; the
            // file names are not.
            EXPECT_NE(r.console.find("<Module " + bytewise("\x80\x9A\xA5", page) + " contains"), std::string::npos);
            EXPECT_NE(r.console.find("Input  : caf\xC3\xA9.fox"), std::string::npos);
            EXPECT_EQ(r.outcome.blocks[1].name, bytewise("\x80\x9A\xA5", page));
            // A byte the page leaves undefined is a warning; the run stays complete.
            const bool undefined = has_undefined(high_bytes(), page);
            const std::string warning =
                "         ...Warning - bytes that the code page leaves undefined are written as U+FFFD.\n";
            EXPECT_EQ(r.console.find(warning) != std::string::npos, undefined);
            EXPECT_EQ(r.outcome.warning, undefined ? warning::undefined_bytes : warning::none);
            EXPECT_EQ(r.outcome.status, status_complete);
        }
    }
}

TEST(SourceInACodePage, CrlfEndsEveryLineOfTheSourceAndNothingElseChanges) {
    const bytes fox = every_high_byte();
    const page_run stored = run_in(fox, std::nullopt, false, 1);
    for (const unsigned jobs : {1u, 3u}) {
        const page_run crlf = run_in(fox, std::nullopt, true, jobs);
        EXPECT_EQ(crlf.source, with_crlf(stored.source)) << jobs;
        EXPECT_EQ(crlf.console, stored.console) << jobs;
        const page_run both = run_in(fox, code_page::cp866, true, jobs);
        EXPECT_EQ(both.source, with_crlf(in_page(stored.source, code_page::cp866))) << jobs;
    }
}

TEST(SourceInACodePage, AFailedRunKeepsWhatItWroteReadInThePage) {
    // Cut inside the last procedure: the main program and the first
    // procedure are written, the end comment is not.
    bytes fox = every_high_byte();
    fox.resize(fox.size() - 30);
    const page_run stored = run_in(fox, std::nullopt, false, 1);
    ASSERT_EQ(stored.outcome.failure, failure::unexpected_end);
    const page_run r = run_in(fox, code_page::cp850, false, 1);
    EXPECT_EQ(r.outcome.failure, failure::unexpected_end);
    std::size_t header = 0;
    for (int line = 0; line < 4; ++line) header = stored.source.find('\n', header) + 1;
    EXPECT_EQ(r.source, stored.source.substr(0, header) + bytewise(stored.source.substr(header), code_page::cp850));
}

TEST(SourceInACodePage, TheSalvageAndTheListingReadThePageToo) {
    const bytes whole = every_high_byte();
    bytes cut = whole;
    cut.resize(cut.size() - 30);
    for (const bytes& fox : {whole, cut}) {
        SCOPED_TRACE(fox.size() == whole.size() ? "whole" : "cut");
        std::string stored, stored_console;
        salvage(fox, run_options(std::nullopt), stored, stored_console);
        std::string source, console;
        salvage(fox, run_options(code_page::cp1251), source, console);
        EXPECT_EQ(source, in_page(stored, code_page::cp1251));
        // Only the whole file's directory names the procedures.
        EXPECT_EQ(console.find("<Module " + bytewise("\x80\x9A\xA5", code_page::cp1251)) != std::string::npos,
                  fox.size() == whole.size());
        EXPECT_NE(console.find("Warning - bytes that the code page leaves undefined"), std::string::npos);

        std::string listed;
        list(fox, listed);
        std::string listed_in_page;
        memory_input in(fox);
        string_output out(listed_in_page);
        list(in, out, code_page::cp1251);
        EXPECT_EQ(listed_in_page, bytewise(listed, code_page::cp1251));
    }
}

}  // namespace
}  // namespace keldrave::test
