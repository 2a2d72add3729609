// The walk over the code items of one line record, shared by the decoder
// and the listing: each item is measured from its code byte's row, and an
// item that would run past the block's bytes ends the walk unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reconstruct/code_stream.h"
#include "vocabulary/code_classes.h"

namespace keldrave {

// Steps from `item` through the items that begin before `stop`. `limit` is
// the end of the block's bytes; `Within` says that every item that begins
// before `stop` ends before `limit` (items_within), so that no item needs
// its bound checked: the walk is then made without the checks. For each
// item, `visit(item, row, next)` is called with the code's row and `next`
// behind the item, and returns where the walk goes on: `next`, or further
// for an item that stands for more (an expression the caller walks
// itself). Returns where the walk stopped: at or past `stop`, or at the
// item that runs past `limit`.
template <bool Within, typename Visit>
[[gnu::always_inline]] inline const std::uint8_t* walk_record_items(const std::uint8_t* item, const std::uint8_t* stop,
                                                                    const std::uint8_t* limit, Visit&& visit) {
    while (item < stop) {
        const std::uint8_t code = *item;
        const code_row row = CODE_CLASSES[code];
        std::size_t length = row.bytes;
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
