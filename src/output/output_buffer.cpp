#include "output/output_buffer.h"

namespace keldrave {

std::array<char, OUTPUT_BYTES + PADDED_BYTES> output_text;
std::size_t output_fill = 0;
std::FILE* output_target = nullptr;

void flush_output(std::FILE* out) {
    // A write error stays on the stream, where the driver looks for it.
    if (output_fill > 0 && output_target != nullptr) std::fwrite(output_text.data(), 1, output_fill, output_target);
    output_fill = 0;
    output_target = out;
}

}  // namespace keldrave
