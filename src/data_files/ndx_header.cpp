/*
 * Decodes the header page's numbers and key expression, then reports the first check that fails,
 * going from file size through page count and root to the key. Values already read stay in the
 * result beside a fault.
 */
#include "data_files/ndx_header.h"

#include <algorithm>

#include "data_files/little_endian.h"

namespace keldrave {

ndx_header read_ndx_header(std::span<const std::uint8_t> head, std::uint64_t file_size) {
    ndx_header h;
    // Only the bytes the file holds are read, and only its header page.
    const std::span<const std::uint8_t> bytes =
        head.first(static_cast<std::size_t>(std::min<std::uint64_t>({head.size(), file_size, NDX_PAGE_BYTES})));
    // At least one byte of the key must be there, so 24 bytes are too few.
    if (bytes.size() <= NDX_KEY_AT) {
        h.fault = {header_damage::index_cut, {file_size, 0, 0}};
        return h;
    }
    h.root_page = u32_at(bytes, 0);
    h.page_count = u32_at(bytes, 4);
    h.key_length = u16_at(bytes, 12);
    h.keys_per_page = u16_at(bytes, 14);
    h.key_type = u16_at(bytes, 16);
    h.entry_length = u16_at(bytes, 18);
    h.unique = bytes[23] != 0;

    // An unended key is left empty, so the checks below test ended before emptiness.
    const auto key = bytes.subspan(NDX_KEY_AT);
    const auto end = std::find(key.begin(), key.end(), std::uint8_t{0});
    const bool ended = end != key.end();
    if (ended) h.key.assign(key.begin(), end);

    // A last page may be cut short: the file holds every page it begins.
    const std::uint64_t pages_held = (file_size + NDX_PAGE_BYTES - 1) / NDX_PAGE_BYTES;
    if (file_size < NDX_PAGE_BYTES) {
        h.fault = {header_damage::index_cut, {file_size, 0, 0}};
    } else if (h.page_count > pages_held) {
        h.fault = {header_damage::pages_past_end, {h.page_count, pages_held, 0}};
    } else if (h.root_page == 0 || h.root_page >= h.page_count) {
        // Page 0 is the header, so with a count of 3 only roots 1 and 2 pass.
        h.fault = {header_damage::root_past_pages, {h.root_page, h.page_count, 0}};
    } else if (!ended) {
        h.fault = {header_damage::key_unended, {}};
    } else if (h.key.empty()) {
        h.fault = {header_damage::no_key, {}};
    }
    return h;
}

}  // namespace keldrave
