/*
 * Empties the buffer before a text that did not fit is stored or passed through, so characters
 * keep their order; a failed write sets a flag that nothing here clears.
 */
#include "output/output_buffer.h"

namespace keldrave {

void flush_output(output_buffer& b) {
    if (b.fill > 0 && b.target != nullptr && !b.target->write(std::string_view(b.text.get(), b.fill))) b.failed = true;
    b.fill = 0;
}

void write_through(output_buffer& b, std::string_view text) {
    if (b.target != nullptr && !b.target->write(text)) b.failed = true;
}

void write_raw_flushing(output_buffer& b, std::string_view text) {
    flush_output(b);
    if (text.size() > OUTPUT_BYTES) {
        write_through(b, text);
        return;
    }
    copy_text(b.text.get(), text.data(), text.size());
    b.fill = text.size();
}

}  // namespace keldrave
