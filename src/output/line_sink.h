// The line sink: the output buffer with the column of the line being
// written and the level it is indented at. It offers a few primitives
// (does a text fit before the column limit, put a text, break the line,
// continue it on a deeper one) and the writes composed of them that every
// item of the source passes through, so they are all inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "output/output_buffer.h"

namespace keldrave {

inline constexpr int INDENT_UNIT = 3;  // blanks per indentation level
inline constexpr int LINE_LIMIT = 72;  // last column before a continuation

// The column limit of a text that is never continued.
inline constexpr std::int32_t NO_LIMIT = std::numeric_limits<std::int32_t>::max();

// Adds to a 16-bit counter with the wrap-around of 16-bit arithmetic.
constexpr std::int16_t add16(std::int16_t value, int amount) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value + amount));
}

struct line_sink {
    explicit line_sink(output* to = nullptr) : buffer(to) {}

    output_buffer buffer;
    std::int16_t line_length = 0;         // characters on the output line so far
    std::int16_t indent_write_level = 0;  // level the current line is written at
};

// ---- Does it fit ----

// Whether `width` more characters on a line of `line_length` end at or
// before column `limit`. A text is at most a few hundred characters.
constexpr bool fits(std::int16_t line_length, std::size_t width, std::int32_t limit = LINE_LIMIT) {
    return line_length + static_cast<int>(width) <= limit;
}
inline bool fits(const line_sink& s, std::size_t width, std::int32_t limit = LINE_LIMIT) {
    return fits(s.line_length, width, limit);
}

// ---- Put: a text at the line's end, counted in its column ----

inline void put(line_sink& s, std::string_view text) {
    write_raw(s.buffer, text);
    s.line_length = add16(s.line_length, static_cast<int>(text.size()));
}

inline void put(line_sink& s, padded_view text) {
    write_padded(s.buffer, text);
    s.line_length = add16(s.line_length, static_cast<int>(text.size()));
}

inline void put(line_sink& s, char c) {
    write_char(s.buffer, c);
    s.line_length = add16(s.line_length, 1);
}

// ---- Break a line: the line break and the next line's indentation ----

// Thirty-two levels of INDENT_UNIT blanks behind a line break; the blanks
// alone are the run without its first character.
inline constexpr std::int16_t INDENT_RUN_LEVELS = 32;
inline constexpr std::array<char, 1 + INDENT_RUN_LEVELS* INDENT_UNIT> BREAK_AND_BLANKS = [] {
    std::array<char, 1 + INDENT_RUN_LEVELS * INDENT_UNIT> text{};
    text[0] = '\n';
    for (std::size_t i = 1; i < text.size(); ++i) text[i] = ' ';
    return text;
}();

// The first `count` characters of the run from `from` (0: the line break,
// 1: the blanks), as a padded text: the run is longer than the slack.
constexpr padded_view run_of(std::size_t from, std::size_t count) {
    static_assert(BREAK_AND_BLANKS.size() > 1 + SLACK_BYTES);
    return padded_view::in(BREAK_AND_BLANKS, from, count);
}

// Blanks of the indentation, for a level no deeper than the run.
constexpr std::size_t blanks_of(std::int16_t level) {
    return level > 0 ? static_cast<std::size_t>(level) * INDENT_UNIT : 0;
}
constexpr bool within_run(std::int16_t level) { return level <= INDENT_RUN_LEVELS; }

// The indentation of a level deeper than the run, in pieces of the run.
void put_deep_indent(line_sink& s);

// Writes the indentation for indent_write_level and sets line_length to it.
inline void indent(line_sink& s) {
    if (!within_run(s.indent_write_level)) [[unlikely]] {
        put_deep_indent(s);
        return;
    }
    const std::size_t blanks = blanks_of(s.indent_write_level);
    write_padded(s.buffer, run_of(1, blanks));
    s.line_length = static_cast<std::int16_t>(blanks);
}

// Ends the output line and writes the indentation of the next.
inline void break_line(line_sink& s) {
    if (!within_run(s.indent_write_level)) [[unlikely]] {
        write_raw(s.buffer, "\n");
        put_deep_indent(s);
        return;
    }
    const std::size_t blanks = blanks_of(s.indent_write_level);
    write_padded(s.buffer, run_of(0, 1 + blanks));
    s.line_length = static_cast<std::int16_t>(blanks);
}

// ---- Continue a line: ";", and the text goes on a level deeper ----

void continue_line(line_sink& s);

// Puts a text, first continuing the line when the text would end past
// column `limit`.
template <typename text_type>
inline void put_continued(line_sink& s, text_type text, std::int32_t limit = LINE_LIMIT) {
    if (!fits(s, text.size(), limit)) continue_line(s);
    put(s, text);
}

// ---- Writes composed of the primitives ----

// Ends the line and writes the next one's indentation and a padded word,
// as break_line and put_continued do one after the other. Where the word
// fits behind the indentation and both fit in the buffer they are moved
// with one check of the room.
inline void break_line_and_put(line_sink& s, padded_view word) {
    const std::int16_t level = s.indent_write_level;
    const std::size_t blanks = blanks_of(level);
    const std::size_t width = 1 + blanks + word.size();
    output_buffer& b = s.buffer;
    if (within_run(level) && fits(static_cast<std::int16_t>(blanks), word.size()) && has_room(b, width)) [[likely]] {
        char* to = b.text.get() + b.fill;
        copy_padded(to, run_of(0, 1 + blanks));
        copy_padded(to + 1 + blanks, word);
        b.fill += width;
        s.line_length = static_cast<std::int16_t>(blanks + word.size());
        return;
    }
    break_line(s);
    put_continued(s, word);
}

// Puts a padded text with a blank in front of it when `blank`, the line
// continued behind the blank when the text would pass the limit. Where
// both fit on the line and in the buffer they are moved in one piece: the
// blank is written in any case and the text over it when none belongs.
inline void put_spaced(line_sink& s, bool blank, padded_view text) {
    const std::size_t width = static_cast<std::size_t>(blank) + text.size();
    output_buffer& b = s.buffer;
    if (fits(s, width) && has_room(b, width)) [[likely]] {
        char* to = b.text.get() + b.fill;
        to[0] = ' ';
        copy_padded(to + static_cast<std::size_t>(blank), text);
        b.fill += width;
        s.line_length = add16(s.line_length, static_cast<int>(width));
        return;
    }
    if (blank) put(s, ' ');
    put_continued(s, text);
}

// The buffer's fill and the line's length held apart from the sink while
// many padded texts are put one behind the other: the characters written
// could otherwise be taken for them, and they would be stored and loaded
// around every text.
struct sink_cursor {
    char* text;  // the buffer's characters, which stay where they are
    std::size_t fill;
    std::int16_t line_length;
};

inline sink_cursor open_cursor(const line_sink& s) { return {s.buffer.text.get(), s.buffer.fill, s.line_length}; }

inline void close_cursor(line_sink& s, const sink_cursor& k) {
    s.buffer.fill = k.fill;
    s.line_length = k.line_length;
}

// put_continued through a cursor: a text that fits before its limit and in
// the buffer is moved here, any other one through the sink.
inline void put_continued(line_sink& s, sink_cursor& k, padded_view text, std::int32_t limit) {
    if (fits(k.line_length, text.size(), limit) && has_room(k.fill, text.size())) [[likely]] {
        copy_padded(k.text + k.fill, text);
        k.fill += text.size();
        k.line_length = add16(k.line_length, static_cast<int>(text.size()));
        return;
    }
    close_cursor(s, k);
    put_continued(s, text, limit);
    k = open_cursor(s);
}

}  // namespace keldrave
