#pragma once
// A reader for XML property lists (Info.plist files).
//
// Only what bundles need: dictionaries, arrays, strings, integers, reals,
// booleans, dates and data. Input is outside data: the reader is bounded by
// the text it is given, limits its nesting and refuses anything it does not
// understand instead of guessing.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorla::Platform {

class PlistValue {
public:
    enum class Kind { String, Integer, Real, Boolean, Date, Data, Array, Dict };

    explicit PlistValue(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    bool isString() const { return kind_ == Kind::String; }

    // Text of a string, date or data element (data stays in its base64 form),
    // the literal text of an integer or real.
    const std::string& text() const { return text_; }
    bool boolean() const { return boolean_; }
    const std::vector<PlistValue>& array() const { return array_; }
    const std::map<std::string, PlistValue>& dict() const { return dict_; }

    // Dictionary lookup; nullptr when this is not a dictionary or the key is absent.
    const PlistValue* find(const std::string& key) const;

private:
    friend class PlistParser;
    Kind kind_;
    std::string text_;
    bool boolean_ = false;
    std::vector<PlistValue> array_;
    std::map<std::string, PlistValue> dict_;
};

// Parses a whole property list document. Returns nothing for malformed text;
// `error` (when given) then says why.
std::optional<PlistValue> parsePlist(std::string_view xml, std::string* error = nullptr);

// Reads and parses a file (at most 16 MiB).
std::optional<PlistValue> readPlistFile(const std::string& path, std::string* error = nullptr);

} // namespace Vorla::Platform
