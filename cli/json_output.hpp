// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON the commands print with --json: values held by nlohmann-json, keys in the order
// set, and one layout for all: ", " between items, ": " after a key, and each element of an
// array of objects or arrays in the root on a line of its own.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace pixva::cli {

using Json = nlohmann::ordered_json;

/// Text meant as UTF-8 (names from the command line or a folder, messages of libraries) as a
/// JSON string; each byte that is no part of a valid UTF-8 sequence becomes U+FFFD.
Json utf8Json(std::string_view text);
/// CP437 text (names from an archive, the program's own messages) as a JSON string.
Json cp437Json(std::string_view cp437);

/// Where the lines of a document break besides the elements of its arrays of containers.
struct JsonLayout {
    /// Members of the root that begin a line of their own.
    std::vector<std::string_view> lineBefore;
    /// Whether the ']' after such elements stands on a line of its own.
    bool closeOnOwnLine = true;
};

/// A document, an object, written member by member into `out`. An array of objects or arrays
/// can be written an element at a time, for a listing longer than is worth holding whole.
class JsonWriter {
  public:
    JsonWriter(std::string& out, JsonLayout layout);
    void member(std::string_view key, const Json& value);
    /// The array `key`, its elements given one by one; each is an object or an array.
    void openArray(std::string_view key);
    void element(const Json& value);
    void closeArray();
    /// The closing brace and the end of the line.
    void close();

  private:
    void key(std::string_view key);
    std::string& out_;
    JsonLayout layout_;
    bool firstMember_ = true;
    bool firstElement_ = true;
};

/// `document`, an object, as a whole text in `layout`.
std::string jsonDocument(const Json& document, const JsonLayout& layout = {});

} // namespace pixva::cli
