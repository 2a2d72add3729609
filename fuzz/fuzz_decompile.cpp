// libFuzzer target: the whole pipeline, from the container readers to the
// decoded text, run in-process on arbitrary bytes through the library's
// streaming form. The output and the console are outputs that discard what
// they get, since deeply nested input can produce far more text than is
// worth keeping in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/listing.h"
#include "driver/salvage.h"
#include "keldrave/keldrave.h"

namespace {

class discard final : public keldrave::output {
public:
    bool write(std::string_view) override { return true; }
};

class bytes_input final : public keldrave::input {
public:
    bytes_input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::span<unsigned char> into) override {
        const std::size_t n = std::min(into.size(), size_ - position_);
        std::copy_n(data_ + position_, n, into.data());
        position_ += n;
        return n;
    }
    bool seek(std::uint64_t offset) override {
        position_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, size_));
        return true;
    }
    std::optional<std::uint64_t> size() override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bytes_input in(data, size);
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
    bytes_input again(data, size);
    discard listing;
    if (keldrave::list(again, listing) != r.status) std::abort();
    bytes_input once_more(data, size);
    discard salvaged;
    discard salvage_screen;
    const keldrave::salvage_result s = keldrave::salvage(once_more, how, salvaged, salvage_screen);
    if (s.status == keldrave::status_complete && r.status != keldrave::status_complete) std::abort();
    return 0;
}
