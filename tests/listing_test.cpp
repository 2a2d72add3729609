// The listing of a compiled file: each kind of damage marked where it is
// met with the status of the classic run, and the record lines: offset,
// bytes and the decoded line, with nothing else that looks like one.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "damage/listing.h"
#include "keldrave/keldrave.h"
#include "support/file_text.h"
#include "support/fox_builder.h"

namespace keldrave::test {
namespace {

constexpr std::uint8_t PRINT_LINE = 0x02, STORE = 0x4A, RETURN = 0x42, TO = 0x6C, UNKNOWN = 0x30;

struct listed {
    int status = -1;
    std::string text;
};

listed list_bytes(const bytes& file) {
    memory_input in(file);
    captured_output out;
    listed l;
    l.status = list(in, out).status;
    l.text = out.text();
    return l;
}

// A record line starts with six lower-case hex digits and a blank.
bool is_record_line(std::string_view line) {
    if (line.size() < 7 || line[6] != ' ') return false;
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = line[i];
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'a' || c > 'f')) return false;
    }
    return true;
}

const bytes RETURN_LINE = record(RETURN);

// One main block of these code bytes, with one name, and nothing else.
bytes main_only(const bytes& code_bytes) { return fox_builder().header(0).block(code_bytes, {"A"}).data(); }

struct marking_case {
    std::string fault;
    bytes input;
    std::string marking;  // the start of a line that marks the damage
    int status;           // the classic run's
};

std::ostream& operator<<(std::ostream& os, const marking_case& c) { return os << c.fault; }

std::vector<marking_case> cases() {
    const bytes runs_past = join({RETURN_LINE, bytes{0x09, RETURN, 0x00}});
    fox_builder no_directory;
    no_directory.header(1).block(RETURN_LINE).block(RETURN_LINE);
    const bytes whole_header = fox_builder().header(0).data();
    const bytes header_start(whole_header.begin(), whole_header.begin() + 5);
    fox_builder cut_code;
    cut_code.header(0).length(20).code(RETURN_LINE);
    return {
        {"record that runs past its block", main_only(runs_past),
         "!! record runs past the end of its block: 7 of its 10 bytes lie outside", 0},
        {"unknown opcode", main_only(records({record(UNKNOWN), RETURN_LINE})), "!! unknown opcode 30", 0},
        {"name index past the names", main_only(record(PRINT_LINE, {expr({name_item(7)})})),
         "!! name index 7 at 000027 past the 1 names", 0},
        {"first trailer byte not 01", fox_builder().header(0).length(4).code(RETURN_LINE).trailer(0, 0x07).data(),
         "!! first trailer byte 07 is not 01: possible error in trailer", 0},
        {"second trailer byte not 55",
         fox_builder().header(0).length(4).code(RETURN_LINE).trailer(0, 0x01, 0x54).data(),
         "!! second trailer byte 54 is not 55: the walk ends here", 12},
        {"names count too large", fox_builder().header(0).length(4).code(RETURN_LINE).trailer(40000).data(),
         "!! a names count from 32768 up is refused", 12},
        {"directory that does not fit", no_directory.data(),
         "!! the directory does not fit the file: it begins 14 bytes", 0},
        {"file shorter than its directory", fox_builder().header(9).block(RETURN_LINE).data(),
         "!! the file is shorter than its directory of 9 entries", 12},
        {"file cut inside the code", cut_code.data(), "!! the file ends inside the code: 16 of 18 code bytes missing",
         12},
        {"file cut inside a record", cut_code.raw({0x05, STORE}).data(),
         "!! the file ends inside this record: 2 of its 6", 12},
        {"file cut inside the names",
         fox_builder().header(0).length(4).code(RETURN_LINE).trailer(2).names({"A"}).data(),
         "!! the file ends inside the names: 1 of 2 present", 12},
        {"file cut before a block", fox_builder().header(1).block(RETURN_LINE).data(),
         "!! the file ends where this block should begin", 12},
        {"stored length 0", fox_builder().header(0).length(0).data(), "!! a stored length of 0 is no block length", 12},
        {"file cut inside the header", header_start, "!! the file ends inside the header: 5 of 34 bytes present", 12},
        {"bad signature", fox_builder().header(0, 0x00).block(RETURN_LINE).data(),
         "!! the first byte is not that of a compiled program", 12},
        {"empty file", {}, "!! the file is empty", 12},
    };
}

class ListingMarks : public ::testing::TestWithParam<marking_case> {};

TEST_P(ListingMarks, TheDamageWhereItIsMet) {
    const marking_case& c = GetParam();
    const listed l = list_bytes(c.input);
    EXPECT_EQ(l.status, c.status);
    bool found = false;
    for (const std::string& line : lines_of(l.text)) found = found || line.starts_with(c.marking);
    EXPECT_TRUE(found) << l.text;
}

std::string case_name(const ::testing::TestParamInfo<marking_case>& info) { return test_name(info.param.fault); }

INSTANTIATE_TEST_SUITE_P(Rows, ListingMarks, ::testing::ValuesIn(cases()), case_name);

TEST(Listing, OneLinePerRecordWithItsOffsetBytesAndDecodedLine) {
    const bytes store = record(STORE, {expr({byte_const(1, 1)}), code_byte(TO), name_item(0)});
    fox_builder fox;
    fox.header(0).block(records({store, RETURN_LINE}), {"TOTAL"});
    const listed l = list_bytes(fox.data());
    EXPECT_EQ(l.status, 0);
    std::vector<std::string> records_listed;
    const std::vector<std::string> lines = lines_of(l.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_record_line(lines[i])) records_listed.push_back(lines[i]);
    }
    // Block 0's code starts behind the header and its stored length, at 36.
    ASSERT_EQ(records_listed.size(), 2u) << l.text;
    EXPECT_EQ(records_listed[0], "000024 0a 4a fc f8 01 01 fd 6c  STORE 1 TO total");
    EXPECT_EQ(records_listed[1], "00002f 01 42                    RETURN");
    // Bytes past the eighth go on the next line, which starts with blanks.
    EXPECT_NE(l.text.find("STORE 1 TO total\n       f7 00 00\n00002f"), std::string::npos) << l.text;
}

// Every offset of a listing has the same width: the hex digits that the
// file's size needs, six at least. A file of 16 MiB needs seven; bytes of
// zeros behind its block hold no further block, so its listing stays short.
TEST(Listing, OffsetsTakeTheDigitsTheFileSizeNeedsAndAtLeastSix) {
    const struct {
        std::uint64_t size;
        int digits;
    } widths[] = {{0, 6}, {34, 6}, {0xFFFFFF, 6}, {0x1000000, 7}, {0xFFFFFFFF, 8}, {0x100000000, 9}};
    for (const auto& w : widths) EXPECT_EQ(offset_digits(w.size), w.digits) << w.size;

    bytes file =
        fox_builder()
            .header(0)
            .block(records({record(STORE, {expr({byte_const(1, 1)}), code_byte(TO), name_item(0)}), RETURN_LINE}),
                   {"TOTAL"})
            .data();
    file.resize(std::size_t{16} << 20, 0);
    const listed l = list_bytes(file);
    EXPECT_EQ(l.status, 0);
    EXPECT_NE(l.text.find("\n0000024 0a 4a fc f8 01 01 fd 6c  STORE 1 TO total\n        f7 00 00\n"
                          "000002f 01 42                    RETURN\n"),
              std::string::npos)
        << l.text;
    EXPECT_TRUE(l.text.starts_with("header at 0000000: ")) << l.text;
    EXPECT_TRUE(l.text.ends_with("end of file at 1000000\n")) << l.text;
}

TEST(Listing, ADecodedLineThatIsContinuedGoesOnLinesThatStartWithBlanks) {
    const std::string long_text(100, 'x');
    const bytes file = main_only(record(PRINT_LINE, {expr({string_const(long_text)})}));
    const std::string source = run_bytes(file).output;
    const listed l = list_bytes(file);
    const std::vector<std::string> lines = lines_of(l.text);
    std::string decoded;
    std::size_t record_lines = 0;
    for (const std::string& line : lines) {
        if (is_record_line(line)) ++record_lines;
        if ((is_record_line(line) || line.starts_with("       ")) && line.size() > 32) {
            if (!decoded.empty()) decoded += '\n';
            decoded += line.substr(32);
        }
    }
    EXPECT_EQ(record_lines, 1u);
    // The classic run's lines, continuation included.
    EXPECT_NE(source.find(decoded), std::string::npos) << decoded << "\n---\n" << source;
    EXPECT_NE(decoded.find('\n'), std::string::npos) << l.text;
}

TEST(Listing, BytesFromTheFileNeverStartALineThatLooksLikeARecord) {
    // A literal line and a name that hold line breaks followed by what looks
    // like a record's offset.
    fox_builder fox;
    fox.header(1)
        .block(literal_line("text\n000000 forged"), {"a\n000001 x"})
        .block(RETURN_LINE)
        .directory({"p\n000002 y"});
    const listed l = list_bytes(fox.data());
    std::size_t record_lines = 0;
    for (const std::string& line : lines_of(l.text)) {
        if (is_record_line(line)) {
            ++record_lines;
            for (const std::string_view forged : {"000000 ", "000001 ", "000002 "}) {
                EXPECT_FALSE(line.starts_with(forged)) << l.text;
            }
        }
    }
    EXPECT_EQ(record_lines, 2u) << l.text;
}

}  // namespace
}  // namespace keldrave::test
