// The page's way into the library: one call per compiled file, from the
// page's worker, with the file's bytes in and the library's bytes out.
//
// Everything the page shows or saves of a file comes from here, as the
// library wrote it; the page only names files and draws what it gets.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "keldrave/keldrave.h"

namespace {

using emscripten::val;

// A copy of the bytes as a Uint8Array of the page's own, so that the
// module's memory may grow or be reused afterwards.
val bytes_to_page(std::string_view bytes) {
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data())));
}

std::vector<unsigned char> bytes_from_page(const val& array) {
    return emscripten::convertJSArrayToNumberVector<unsigned char>(array);
}

// The header's date: `epoch` seconds after 1970 in UTC when it is a whole
// number that the C library's time can hold, else (NaN, as the
// page passes when no date was fixed) the current local time, as the
// command does without SOURCE_DATE_EPOCH.
std::optional<std::time_t> date_from(double epoch) {
    constexpr auto earliest = static_cast<double>(std::numeric_limits<std::time_t>::min());
    constexpr auto latest = static_cast<double>(std::numeric_limits<std::time_t>::max());
    if (!std::isfinite(epoch) || epoch != std::floor(epoch) || epoch < earliest || epoch > latest) return std::nullopt;
    return static_cast<std::time_t>(epoch);
}

val blocks_to_page(const std::vector<keldrave::block_info>& blocks) {
    val list = val::array();
    for (const auto& block : blocks) {
        val entry = val::object();
        entry.set("name", bytes_to_page(block.name));
        entry.set("codeBytes", block.code_bytes);
        entry.set("names", block.names);
        list.call<void>("push", entry);
    }
    return list;
}

// Decompiles one file as `keldrave INPUT OUTPUT` would with these names:
// { status, failure, warning, message, source, console, blocks }, the texts
// as bytes.
val decompile(const val& compiled, const std::string& input_name, const std::string& output_name, double epoch) {
    const std::vector<unsigned char> bytes = bytes_from_page(compiled);
    keldrave::options how{.input_name = input_name, .output_name = output_name, .date = date_from(epoch), .jobs = 1};
    std::string source;
    std::string console;
    const keldrave::result r = keldrave::decompile(bytes, how, source, console);
    val out = val::object();
    out.set("status", r.status);
    out.set("failure", static_cast<int>(r.failure));
    out.set("warning", static_cast<int>(r.warning));
    out.set("message", std::string(r.message));
    out.set("source", bytes_to_page(source));
    out.set("console", bytes_to_page(console));
    out.set("blocks", blocks_to_page(r.blocks));
    return out;
}

std::string version() { return std::string(keldrave::version()); }

}  // namespace

EMSCRIPTEN_BINDINGS(keldrave) {
    emscripten::function("decompile", &decompile);
    emscripten::function("version", &version);
}
