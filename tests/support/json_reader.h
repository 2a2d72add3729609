// A strict reader of JSON documents (RFC 8259) for the tests: the map's
// JSON is read back as values, and a document that is not JSON throws.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace keldrave::test {

class json_value {
public:
    enum class kind { null, boolean, number, string, array, object };

    // Parses a whole document; throws std::runtime_error when it is not JSON.
    static json_value parse(std::string_view text);

    kind type() const { return kind_; }
    const std::string& text() const { return text_; }  // a string's
    double number() const { return number_; }
    bool boolean() const { return boolean_; }
    const std::vector<json_value>& items() const { return items_; }  // an array's
    std::size_t size() const { return kind_ == kind::object ? members_.size() : items_.size(); }

    // A member of an object (throws when it has none of that name), an item of an array.
    const json_value& operator[](std::string_view name) const;
    const json_value& operator[](std::size_t i) const { return items_.at(i); }
    bool has(std::string_view name) const {
        for (const auto& member : members_) {
            if (member.first == name) return true;
        }
        return false;
    }
    bool is_null() const { return kind_ == kind::null; }

    bool operator==(const json_value& other) const;
    bool operator==(std::string_view s) const { return kind_ == kind::string && text_ == s; }
    bool operator==(int n) const { return kind_ == kind::number && number_ == n; }

    // The value written back as compact JSON, for messages.
    std::string dump() const;

private:
    friend class json_parser;
    kind kind_ = kind::null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<json_value> items_;
    std::vector<std::pair<std::string, json_value>> members_;
};

std::ostream& operator<<(std::ostream& os, const json_value& value);

}  // namespace keldrave::test
