// libFuzzer target: the whole pipeline, from the container readers to the
// decoded text, run in-process on arbitrary bytes. The output and the console
// go to streams that discard what they get, since deeply nested input can
// produce far more text than is worth keeping in memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/console.h"
#include "driver/driver.h"

namespace {

// Opened once for the whole fuzzing run: each input would otherwise cost
// two opens and two closes.
std::FILE* discard_output() {
    static std::FILE* const sink = std::fopen("/dev/null", "wb");
    return sink;
}

std::FILE* discard_console() {
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    return sink;
}

// The input as a stream standing at offset 0. fmemopen refuses a buffer of
// size 0, so an empty input is read from /dev/null, which is empty too.
std::FILE* open_input(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return std::fopen("/dev/null", "rb");
    // Opened for reading only: the buffer is never written through the stream.
    return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = discard_output();
    std::FILE* screen = discard_console();
    std::FILE* in = open_input(data, size);
    if (out == nullptr || screen == nullptr || in == nullptr) std::abort();

    keldrave::console = screen;
    const int status = keldrave::decompile(in, out, "fuzz.fox", "fuzz.prg");
    std::fclose(in);
    // Any other status means a path of the driver that neither finished nor
    // reported its failure.
    if (status != keldrave::EXIT_OK && status != keldrave::EXIT_FAILED) std::abort();
    return 0;
}
