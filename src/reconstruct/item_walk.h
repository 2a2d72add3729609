// The walk over the code items of one line record, shared by the decoder
// and the listing: each item is measured from its code byte, and an item
// that would run past the block's bytes ends the walk unread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "reconstruct/code_stream.h"

namespace keldrave {

// The bytes of an item by its row in a table of ITEM_BYTES.
constexpr std::size_t item_bytes(std::uint8_t row) { return row; }

// Steps from `item` through the items that begin before `stop`. `limit` is
// the end of the block's bytes; `Within` says that every item that begins
// before `stop` ends before `limit` (items_within), so that no item needs
// its bound checked: the walk is then made without the checks. `rows` holds one row per code byte, from which
// item_bytes(row) gives the bytes of an item that begins with that code,
// its characters left out for a CODE_STRING. For each item,
// `visit(item, row, next)` is called with `next` behind the item, and
// returns where the walk goes on: `next`, or further for an item that
// stands for more (an expression the caller walks itself). Returns where
// the walk stopped: at or past `stop`, or at the item that runs past
// `limit`.
template <bool Within, typename Row, typename Visit>
[[gnu::always_inline]] inline const std::uint8_t* walk_record_items(const std::array<Row, 256>& rows,
                                                                    const std::uint8_t* item,
                                                                    const std::uint8_t* stop,
                                                                    const std::uint8_t* limit, Visit&& visit) {
    while (item < stop) {
        const std::uint8_t code = *item;
        const Row row = rows[code];
        std::size_t length = item_bytes(row);
        if (code == CODE_STRING) {
            if (!Within && item + 1 >= limit) return item;
            length += item[1];
        }
        if (!Within && length > static_cast<std::size_t>(limit - item)) return item;
        item = visit(item, row, item + length);
    }
    return item;
}

}  // namespace keldrave
