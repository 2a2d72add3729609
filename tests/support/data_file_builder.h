// Assembles database (.DBF) and index (.NDX) files from readable parts for
// the tests of the header readers and the fuzzer's seeds. Each step stands
// for one part the readers read: the fields' descriptors and their end
// byte, the records, and the header's numbers, which are made from the
// parts unless a test sets them to something else.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldrave::test {

using data_bytes = std::vector<std::uint8_t>;

class dbf_builder {
public:
    dbf_builder& version(std::uint8_t byte);
    // One field's descriptor.
    dbf_builder& field(std::string_view name, char type, std::uint8_t width, std::uint8_t decimals = 0);
    // Leaves out the byte that ends the descriptors.
    dbf_builder& no_fields_end();
    // One record: a value per field, each padded with blanks or cut to the
    // field's width, blanks for the fields past the values; `deleted`
    // marks it deleted.
    dbf_builder& record(std::initializer_list<std::string_view> values, bool deleted = false);
    // What the header says, instead of what the parts make.
    dbf_builder& record_count(std::uint32_t count);
    dbf_builder& header_length(std::uint16_t length);
    dbf_builder& record_length(std::uint16_t length);

    data_bytes data() const;

private:
    struct field_part {
        std::string name;
        char type;
        std::uint8_t width;
        std::uint8_t decimals;
    };
    std::uint8_t version_ = 0x03;
    std::vector<field_part> fields_;
    bool fields_end_ = true;
    std::vector<std::string> records_;
    std::optional<std::uint32_t> record_count_;
    std::optional<std::uint16_t> header_length_;
    std::optional<std::uint16_t> record_length_;
};

class ndx_builder {
public:
    // The key expression and the length of its keys.
    ndx_builder& key(std::string_view expression, std::uint16_t key_length, bool numeric = false);
    ndx_builder& unique();
    // The pages behind the header (empty nodes): 1, the root, unless set.
    ndx_builder& pages(std::uint32_t count);
    // What the header says, instead of what the parts make.
    ndx_builder& root_page(std::uint32_t page);
    ndx_builder& page_count(std::uint32_t count);
    // Leaves out the zero byte behind the key expression, filling the
    // header's page with the expression's last character.
    ndx_builder& no_key_end();

    data_bytes data() const;

private:
    std::string key_;
    std::uint16_t key_length_ = 10;
    bool numeric_ = false;
    bool unique_ = false;
    std::uint32_t pages_ = 1;
    std::optional<std::uint32_t> root_page_;
    std::optional<std::uint32_t> page_count_;
    bool key_end_ = true;
};

}  // namespace keldrave::test
