// The headers of databases (.DBF) and indexes (.NDX): what a sound header
// says, the sentence for each way a header can be damaged, that no cut of
// a file is read past its end, and the fields and counts as an independent
// reader finds them in the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data_files/dbf_header.h"
#include "data_files/ndx_header.h"
#include "run/messages.h"
#include "support/data_file_builder.h"
#include "support/file_text.h"
#include "support/process.h"
#include "support/scratch_directory.h"

namespace keldrave::test {
namespace {

// A database's fields as one text: "NAME TYPE WIDTH DECIMALS, ...".
std::string fields_text(const dbf_header& h) {
    std::string text;
    for (const dbf_field& f : h.fields) {
        // The separator goes in front of a field, so a database without fields gives an empty
        // text. A field with an empty name still brings its own space, which is why one test
        // expects two spaces before "M 10 0".
        if (!text.empty()) text += ", ";
        text += f.name + " " + f.type + " " + std::to_string(f.width) + " " + std::to_string(f.decimals);
    }
    return text;
}

// The widths 6, 20, 10 and 8 add up to 44, and the deletion mark in front of each record makes 45.
// The header takes 32 + 4 * 32 + 1 = 161 bytes, so without records the file is 162 bytes long, its
// end-of-file byte included. The sentences expected below rest on these numbers.
dbf_builder clients() {
    dbf_builder b;
    b.field("CODIGO", 'C', 6).field("NOME", 'C', 20).field("SALDO", 'N', 10, 2).field("DESDE", 'D', 8);
    return b;
}

// Passes the whole file and its true size. The reader takes the two apart because it may be given
// only the first bytes of a longer file.
dbf_header read(const data_bytes& file) { return read_dbf_header(file, file.size()); }
ndx_header read_index(const data_bytes& file) { return read_ndx_header(file, file.size()); }

TEST(dbf_header, sound_header) {
    const data_bytes file = clients()
                                .record({"000001", "ANA", "12.50", "19900203"})
                                .record({"000002", "RUI", "-3.00", "19891231"}, true)
                                .data();
    const dbf_header h = read(file);
    EXPECT_EQ(h.version, 0x03);
    EXPECT_EQ(h.record_count, 2u);
    EXPECT_EQ(h.header_length, 32u + 4u * 32u + 1u);
    EXPECT_EQ(h.record_length, 45u);
    // This count comes from the file's size, while record_count is what the header says. The two
    // agree only in a sound file; a damaged case below has 120 against 2.
    EXPECT_EQ(h.records_held, 2u);
    EXPECT_EQ(fields_text(h), "CODIGO C 6 0, NOME C 20 0, SALDO N 10 2, DESDE D 8 0");
    EXPECT_EQ(h.fault.what, header_damage::none);
    EXPECT_EQ(header_fault_text(h.fault), "");
}

TEST(dbf_header, names_as_stored_up_to_their_zero_byte) {
    // Eleven characters fill the whole space for a name and leave no room for a zero byte, so the
    // reader has to stop at the width. An empty name is taken as it is and is no fault.
    const dbf_header h = read(dbf_builder().field("ABCDEFGHIJK", 'C', 1).field("x", 'L', 1).field("", 'M', 10).data());
    EXPECT_EQ(fields_text(h), "ABCDEFGHIJK C 1 0, x L 1 0,  M 10 0");
}

// Shared by the database and the index tests. The file is held by value, so each case can damage
// its own copy, and the sentence is compared whole, numbers included.
struct damaged_case {
    std::string_view what;
    data_bytes file;
    std::string sentence;
};

TEST(dbf_header, damaged_headers) {
    const data_bytes sound = clients().record({"1"}).data();
    // Each expected number follows from the damage. Without the byte that ends the fields the
    // header is 160 bytes instead of 161. A header of 100 bytes has room for two fields (32 + 64 =
    // 96) and not for their end. The count near 2^32 times 45 does not fit in 32 bits, so a
    // product that wrapped round could make this header look sound.
    const damaged_case cases[] = {
        {"an empty file", {}, "the file holds 0 bytes, fewer than a database's header"},
        {"cut inside the first 32 bytes", data_bytes(sound.begin(), sound.begin() + 31),
         "the file holds 31 bytes, fewer than a database's header"},
        {"cut inside the fields", data_bytes(sound.begin(), sound.begin() + 100),
         "the header says it takes 161 bytes; the file holds 100"},
        {"a header length past the file", clients().header_length(4000).data(),
         "the header says it takes 4000 bytes; the file holds 162"},
        {"no end to the fields", clients().no_fields_end().data(), "the fields run past the header's 160 bytes"},
        {"a header length short of the fields' end", clients().header_length(100).data(),
         "the fields run past the header's 100 bytes"},
        {"no fields", dbf_builder().data(), "the header names no fields"},
        {"a record length that is not the fields'", clients().record_length(64).data(),
         "the header says records of 64 bytes; its fields take 45"},
        {"more records than the file holds", clients().record({"a"}).record({"b"}).record_count(120).data(),
         "the header says 120 records of 45 bytes; the file holds 2"},
        {"a record count near 2^32", clients().record_count(0xFFFFFFFF).data(),
         "the header says 4294967295 records of 45 bytes; the file holds 0"},
    };
    for (const damaged_case& c : cases) {
        const dbf_header h = read(c.file);
        EXPECT_EQ(header_fault_text(h.fault), c.sentence) << c.what;
    }
}

// Whatever the file's end, the reader reads nothing past it (the sanitizer
// builds see any read outside the span) and never calls a cut file sound
// (the end-of-file byte alone may go); with only the first bytes given and
// the size told, it reads the same.
TEST(dbf_header, every_cut_of_a_file) {
    const data_bytes file = clients().record({"000001", "ANA"}).data();
    // The file is 161 + 45 + 1 = 207 bytes, so the sizes run from 0 to 205. Size 206 lacks nothing
    // but the end-of-file byte and is left out, since such a file still counts as sound.
    for (std::size_t size = 0; size + 1 < file.size(); ++size) {
        // The cut gets a buffer of its own, so a read past its end leaves the allocation. A span
        // over the whole file would hide such a read.
        const data_bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(read(cut).fault.what, header_damage::none) << size;
        const dbf_header head = read_dbf_header(std::span(file).first(size), file.size());
        EXPECT_LE(head.fields.size(), 4u) << size;
    }
    // 200 bytes hold the header but not the whole record, which ends at 206. No fault is found
    // because the records are measured against the size told, not against the bytes given.
    EXPECT_EQ(read_dbf_header(std::span(file).first(200), file.size()).fault.what, header_damage::none);
}

TEST(ndx_header, sound_header) {
    const ndx_header h = read_index(ndx_builder().key("codigo+nome", 26).unique().data());
    EXPECT_EQ(h.key, "codigo+nome");
    EXPECT_EQ(h.root_page, 1u);
    EXPECT_EQ(h.page_count, 2u);
    EXPECT_EQ(h.key_length, 26u);
    // The key of 26 bytes is padded to 28, a multiple of four, and two numbers of four bytes go
    // with it: 36. A page of 512 bytes has four bytes before its entries, so (512 - 4) / 36 gives
    // the 14 keys below.
    EXPECT_EQ(h.entry_length, 36u);
    EXPECT_EQ(h.keys_per_page, 14u);
    EXPECT_EQ(h.key_type, 0u);
    EXPECT_TRUE(h.unique);
    EXPECT_EQ(h.fault.what, header_damage::none);
}

TEST(ndx_header, damaged_headers) {
    const data_bytes sound = ndx_builder().key("codigo", 6).data();
    // The builder's file has two pages, the header's and one more, so page 1 is the one place the
    // index can start. Page 9 is past the end and page 0 is the header itself; both are refused
    // with the same sentence.
    const damaged_case cases[] = {
        {"an empty file", {}, "the file holds 0 bytes, fewer than an index's header"},
        {"cut inside the header", data_bytes(sound.begin(), sound.begin() + 300),
         "the file holds 300 bytes, fewer than an index's header"},
        {"more pages than the file holds", ndx_builder().key("a", 1).page_count(12).data(),
         "the header says 12 pages of 512 bytes; the file holds 2"},
        {"a root past the pages", ndx_builder().key("a", 1).root_page(9).data(),
         "the header says the index starts at page 9 of 2"},
        {"a root on the header's page", ndx_builder().key("a", 1).root_page(0).data(),
         "the header says the index starts at page 0 of 2"},
        {"a key expression with no end", ndx_builder().key("a", 1).no_key_end().data(),
         "the key expression has no end within the header"},
        {"no key expression", ndx_builder().key("", 1).data(), "the header holds no key expression"},
    };
    for (const damaged_case& c : cases) {
        EXPECT_EQ(header_fault_text(read_index(c.file).fault), c.sentence) << c.what;
    }
    // A header cut behind its key still gives the key it holds.
    EXPECT_EQ(read_index(data_bytes(sound.begin(), sound.begin() + 300)).key, "codigo");
}

TEST(ndx_header, every_cut_of_a_file) {
    const data_bytes file = ndx_builder().key("upper(nome)", 20).data();
    // The header fills the whole first page, so every size below a page must be a fault, even
    // where the key expression is already complete.
    for (std::size_t size = 0; size < NDX_PAGE_BYTES; ++size) {
        const data_bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_NE(read_index(cut).fault.what, header_damage::none) << size;
    }
}

class independent_reader : public scratch_directory {};

// The fields and record counts of databases the builder makes, as
// python3-dbfread reads the same files (skipped where it is not installed).
TEST_F(independent_reader, agrees_on_fields_and_counts) {
    const std::vector<data_bytes> files = {
        clients().record({"000001", "ANA", "12.50", "19900203"}).record({"000002", "RUI", "3", "19891231"}).data(),
        dbf_builder().version(0x83).field("OBS", 'M', 10).field("ATIVO", 'L', 1).record({"", "T"}).data(),
        dbf_builder().field("N", 'N', 3).data(),
        dbf_builder().field("ABCDEFGHIJK", 'C', 255).field("F", 'F', 19, 5).record({"x", "1.5"}).data(),
    };
    // The interpreter and the script come from the build as macros. One process reads all the
    // files in the order of the arguments, so the expected text is put together in the same order.
    std::vector<std::string> argv = {KELDRAVE_DBF_PYTHON, KELDRAVE_DBF_READER};
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = std::to_string(i) + ".dbf";
        write_file(path, text_of(files[i]));
        argv.push_back(path);
        const dbf_header h = read(files[i]);
        // Stops here on a fault, since the expected text is built from this header and would mean
        // nothing.
        ASSERT_EQ(h.fault.what, header_damage::none) << i;
        // The layout has to match what the reader script prints, line by line. The third file, one
        // field of width 3 and no record, gives "records 65 4 0", "field N N 3 0" and "values 0".
        expected += "records " + std::to_string(h.header_length) + " " + std::to_string(h.record_length) + " " +
                    std::to_string(h.record_count) + "\n";
        for (const dbf_field& f : h.fields) {
            expected += "field " + f.name + " " + f.type + " " + std::to_string(f.width) + " " +
                        std::to_string(f.decimals) + "\n";
        }
        expected += "values " + std::to_string(h.records_held) + "\n";
    }
    const process_result r = run_process(argv);
    // Status 77 tells that the module is missing. It has to be looked at before the check for 0,
    // which would turn the skip into a failure.
    if (r.status == 77) GTEST_SKIP() << "python3-dbfread is not installed";
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace keldrave::test
