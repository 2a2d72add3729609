// libFuzzer target: the whole pipeline, from the container readers to the
// decoded text, run in-process on arbitrary bytes through the library's
// streaming form. The output and the console are outputs that discard what
// they get, since deeply nested input can produce far more text than is
// worth keeping in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "keldrave/keldrave.h"

namespace {

class discard final : public keldrave::output {
public:
    bool write(std::string_view) override { return true; }
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    keldrave::memory_input in(std::span<const unsigned char>(data, size));
    discard out;
    discard screen;
    const keldrave::options how{"fuzz.fox", "fuzz.prg", 0};
    const keldrave::result r = keldrave::decompile(in, how, out, screen);
    // Any other status means a path of the driver that neither finished nor
    // reported its failure.
    if (r.status != keldrave::status_complete && r.status != keldrave::status_failed) std::abort();

    // The listing and the salvage walk the same bytes their own way; the
    // listing's status is the classic run's, and a salvage that loses
    // nothing has nothing to lose where the classic run failed.
    keldrave::memory_input again(std::span<const unsigned char>(data, size));
    discard listing;
    if (keldrave::list(again, listing).status != r.status) std::abort();
    keldrave::memory_input once_more(std::span<const unsigned char>(data, size));
    discard salvaged;
    discard salvage_screen;
    const keldrave::salvage_result s = keldrave::salvage(once_more, how, salvaged, salvage_screen);
    if (s.status == keldrave::status_complete && r.status != keldrave::status_complete) std::abort();
    return 0;
}
