// The text of a stored name ends at its first zero byte: at every length
// from 0 to 10, with bytes of 0x80 and up counting as characters.
#include "reader/name.h"

#include <gtest/gtest.h>

#include <string>

namespace keldrave {
namespace {

TEST(NameText, EndsAtTheFirstZeroAtEveryLength) {
    const std::string characters =
        "a\xC4\x80z_9\xFF"
        "bcd";
    ASSERT_EQ(characters.size(), NAME_BYTES);
    for (std::size_t length = 0; length <= NAME_BYTES; ++length) {
        name record{};
        record.chars.fill('x');  // bytes behind the first zero are not part of the text
        for (std::size_t i = 0; i < length; ++i) record.chars[i] = characters[i];
        if (length < NAME_BYTES) record.chars[length] = '\0';
        record.chars[NAME_BYTES] = '\0';
        EXPECT_EQ(name_text(record), characters.substr(0, length)) << "length " << length;
    }
}

}  // namespace
}  // namespace keldrave
