// libFuzzer target: what a line names, read from arbitrary bytes as a
// macro line's text and as a compiled line's pieces. The first byte is the
// compiled line's opcode; the rest, split at line breaks, is both the text
// and the pieces: a piece opens with 'c' and a clause code, ',' for a
// comma, 'p' for a plain operand or any other byte for an expression.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "map/line_targets.h"

namespace {

void check(const keldrave::line_targets& targets) {
    for (const keldrave::called_target& call : targets.calls) {
        if (!call.name.starts_with(call.lookup)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const keldrave::line_targets read = keldrave::macro_line_targets(text);
    check(read);
    for (const keldrave::called_target& call : read.calls) {
        if (call.name.empty()) std::abort();
    }

    std::vector<keldrave::line_piece> pieces;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        if (part[0] == 'c' && part.size() > 1) {
            pieces.push_back({keldrave::line_piece_type::clause, static_cast<std::uint8_t>(part[1]), {}, false});
        } else if (part[0] == ',') {
            pieces.push_back({keldrave::line_piece_type::comma, 0, {}, false});
        } else {
            pieces.push_back({keldrave::line_piece_type::operand, 0, part.substr(1), part[0] == 'p'});
        }
    }
    check(keldrave::compiled_line_targets(data[0], pieces));
    return 0;
}
