// Standard library parts that some toolchains' libraries lack, with a
// portable stand-in used only where the library does not provide them.
//
// The WebAssembly build's C++ library has no std::make_unique_for_overwrite,
// no std::bit_cast and no std::to_chars for a double; the native build uses
// the standard ones, so its code and its output do not change.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace keldrave::portable {

// An array of `count` elements, left uninitialised where the library can
// (elsewhere zeroed: slower, the same to every caller, which overwrites it).
template <typename T>
std::unique_ptr<T[]> make_array_for_overwrite(std::size_t count) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T[]>(count);
#else
    return std::make_unique<T[]>(count);
#endif
}

// The same bits seen as another trivially copyable type of the same size.
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

// `value` in fixed notation with `decimals` digits after the point, as
// std::to_chars writes it; the end of the digits, or nothing when they do not
// fit in `text`.
inline char* fixed_chars(std::span<char> text, double value, int decimals) {
#if defined(__cpp_lib_to_chars)
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return error == std::errc{} ? end : nullptr;
#else
    // snprintf's "%.*f" writes the exactly rounded digits to_chars writes.
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return nullptr;
    return text.data() + length;
#endif
}

}  // namespace keldrave::portable
