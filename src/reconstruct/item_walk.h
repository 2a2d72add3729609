// The walk over the code items of one line record, shared by the decoder
// and the listing: each item is measured from its code byte, and an item
// that would run past the block's bytes ends the walk unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reconstruct/code_stream.h"

namespace keldrave {

// Steps from `item` through the items that begin before `stop`. `limit` is
// the end of the block's bytes; `within` says that every item that begins
// before `stop` ends before `limit` (items_within), so that no item needs
// its bound checked. `bytes_of(code)` gives the bytes of an item that
// begins with `code`, its characters left out for a CODE_STRING (a row of
// the caller's table that holds ITEM_BYTES). For each item,
// `visit(item, code, next)` is called with `next` behind the item, and
// returns where the walk goes on: `next`, or further for an item that
// stands for more (an expression the caller walks itself). Returns where
// the walk stopped: at or past `stop`, or at the item that runs past
// `limit`.
template <typename BytesOf, typename Visit>
[[gnu::always_inline]] inline const std::uint8_t* walk_record_items(const std::uint8_t* item,
                                                                    const std::uint8_t* stop,
                                                                    const std::uint8_t* limit, bool within,
                                                                    BytesOf&& bytes_of, Visit&& visit) {
    while (item < stop) {
        const std::uint8_t code = *item;
        std::size_t length = bytes_of(code);
        if (code == CODE_STRING) {
            if (!within && item + 1 >= limit) return item;
            length += item[1];
        }
        if (!within && length > static_cast<std::size_t>(limit - item)) return item;
        item = visit(item, code, item + length);
    }
    return item;
}

}  // namespace keldrave
