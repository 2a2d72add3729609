// libFuzzer target: the database (.DBF) and index (.NDX) header readers on
// arbitrary bytes, given whole and as the first bytes of a larger file. A
// header read as sound must fit the file it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "data_files/dbf_header.h"
#include "data_files/ndx_header.h"
#include "run/messages.h"

namespace {

void check_database(std::span<const std::uint8_t> head, std::uint64_t size) {
    const keldrave::dbf_header h = keldrave::read_dbf_header(head, size);
    if (h.fields.size() * keldrave::DBF_DESCRIPTOR_BYTES > head.size()) std::abort();
    if (h.fault.what == keldrave::header_damage::none) {
        if (h.header_length > size || h.fields.empty()) std::abort();
        if (std::uint64_t{h.header_length} + std::uint64_t{h.record_count} * h.record_length > size) std::abort();
    } else if (keldrave::header_fault_text(h.fault).empty()) {
        std::abort();
    }
}

void check_index(std::span<const std::uint8_t> head, std::uint64_t size) {
    const keldrave::ndx_header h = keldrave::read_ndx_header(head, size);
    if (h.key.size() >= keldrave::NDX_PAGE_BYTES) std::abort();
    if (h.fault.what == keldrave::header_damage::none) {
        if (size < keldrave::NDX_PAGE_BYTES || h.key.empty() || h.root_page >= h.page_count) std::abort();
    } else if (keldrave::header_fault_text(h.fault).empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    check_database(file, size);
    check_index(file, size);
    // The same bytes as the head of a file that goes on past them.
    check_database(file, std::uint64_t{size} + 4096);
    check_index(file, std::uint64_t{size} + 4096);
    return 0;
}
