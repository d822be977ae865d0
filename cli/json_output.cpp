// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_output.hpp"

#include "platform/cp437.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace pixva::cli {

namespace {
/// Length of the valid UTF-8 sequence at `i`, 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t length = c < 0x80                ? 1
                         : c >= 0xC2 && c < 0xE0 ? 2
                         : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4
                                                 : 0;
    if (length == 0 || i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) >= 0xA0) ||
        (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90))
        return 0;
    return length;
}

/// Printable ASCII without quote and backslash: a string of these stands in JSON as it is.
bool needsNoEscape(std::string_view text) {
    static constexpr auto kPlain = [] {
        std::array<bool, 256> plain{};
        for (unsigned b = 0x20; b < 0x7F; ++b)
            plain[b] = b != '"' && b != '\\';
        return plain;
    }();
    for (const char c : text)
        if (!kPlain[static_cast<unsigned char>(c)])
            return false;
    return true;
}

void appendString(std::string& out, const Json& string) {
    const std::string& text = string.get_ref<const std::string&>();
    if (needsNoEscape(text)) {
        out.push_back('"');
        out += text;
        out.push_back('"');
        return;
    }
    // The library escapes; it leaves DEL and the C1 controls (U+0080 to U+009F) as they are,
    // and a terminal acts on those.
    constexpr const char* kHexDigits = "0123456789abcdef";
    const std::string escaped = string.dump(-1, ' ', false, Json::error_handler_t::replace);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const auto c = static_cast<unsigned char>(escaped[i]);
        const auto next = i + 1 < escaped.size() ? static_cast<unsigned char>(escaped[i + 1]) : 0;
        if (c == 0x7F) {
            out += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next < 0xA0) {
            out += "\\u00";
            out.push_back(kHexDigits[next >> 4]);
            out.push_back(kHexDigits[next & 0xF]);
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

/// A key, the ", " before it unless it is the first, and the ": " after it. The keys of the
/// commands need no escape: they skip the library and go in with one copy, as the rows of a
/// listing repeat them thousands of times.
void appendKey(std::string& out, std::string_view key, bool first) {
    char piece[64];
    if (!needsNoEscape(key) || key.size() > sizeof piece - 6) {
        out += first ? "" : ", ";
        appendString(out, Json(std::string(key)));
        out += ": ";
        return;
    }
    char* end = std::copy_n(", \"", 3, piece);
    end = std::copy(key.begin(), key.end(), end);
    end = std::copy_n("\": ", 3, end);
    const std::size_t skipped = first ? 2 : 0;
    out.append(piece + skipped, static_cast<std::size_t>(end - piece) - skipped);
}

template <typename Number> void appendNumber(std::string& out, Number number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

/// `value` on one line. The containers are walked as the library holds them: listings of
/// thousands of rows pass through here.
void appendCompact(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
            appendKey(out, key, first);
            first = false;
            appendCompact(out, member);
        }
        out.push_back('}');
        return;
    }
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json& element : value.get_ref<const Json::array_t&>()) {
            if (!first)
                out.append(", ", 2);
            first = false;
            appendCompact(out, element);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::string:
        appendString(out, value);
        return;
    case Json::value_t::number_unsigned:
        appendNumber(out, value.get_ref<const Json::number_unsigned_t&>());
        return;
    case Json::value_t::number_integer:
        appendNumber(out, value.get_ref<const Json::number_integer_t&>());
        return;
    case Json::value_t::null:
        out += "null";
        return;
    case Json::value_t::boolean:
        out += value.get_ref<const Json::boolean_t&>() ? "true" : "false";
        return;
    default: // numbers with a fraction
        out += value.dump();
        return;
    }
}

} // namespace

Json utf8Json(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        valid.append(text.substr(i, length));
        i += length;
    }
    return valid;
}

Json cp437Json(std::string_view cp437) {
    return cp437ToUtf8(cp437);
}

JsonWriter::JsonWriter(std::string& out, JsonLayout layout)
    : out_(out), layout_(std::move(layout)) {
    out_.push_back('{');
}

void JsonWriter::key(std::string_view key) {
    const bool ownLine =
        !firstMember_ && std::find(layout_.lineBefore.begin(), layout_.lineBefore.end(), key) !=
                             layout_.lineBefore.end();
    if (ownLine)
        out_ += ",\n ";
    appendKey(out_, key, firstMember_ || ownLine);
    firstMember_ = false;
}

void JsonWriter::member(std::string_view name, const Json& value) {
    if (value.is_array() && !value.empty() && value.front().is_structured()) {
        openArray(name);
        for (const Json& element : value)
            JsonWriter::element(element);
        closeArray();
        return;
    }
    key(name);
    appendCompact(out_, value);
}

void JsonWriter::openArray(std::string_view name) {
    key(name);
    out_.push_back('[');
    firstElement_ = true;
}

void JsonWriter::element(const Json& value) {
    out_ += firstElement_ ? "\n  " : ",\n  ";
    firstElement_ = false;
    appendCompact(out_, value);
}

void JsonWriter::closeArray() {
    out_ += firstElement_ || !layout_.closeOnOwnLine ? "]" : "\n]";
}

void JsonWriter::close() {
    out_ += "}\n";
}

std::string jsonDocument(const Json& document, const JsonLayout& layout) {
    std::string out;
    JsonWriter writer(out, layout);
    for (auto item = document.begin(); item != document.end(); ++item)
        writer.member(item.key(), item.value());
    writer.close();
    return out;
}

} // namespace pixva::cli
