// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/key_sequences.hpp"

#include "platform/cp437.hpp"

#include <charconv>
#include <string>
#include <unordered_map>
#include <vector>

namespace pixva {

namespace {

using keys::ModifiedKey;
using keys::Special;

// How terminals write a named key. In a pattern `#` stands for the key's letter or number and
// `*` for xterm's modifier parameter; rxvt marks its modifiers with the final character.
enum class Family { Letter, Tilde };
// Real modifier sets run from 0 to 7, so -1 cannot be mistaken for one.
constexpr int kFromParameter = -1;

struct Form {
    Family family;
    std::string_view pattern;
    int modifiers; // fixed bits, or kFromParameter
};

// A new row reaches each key of its family when sequenceTable() combines the two lists. A row with
// `*` must use kFromParameter, since fixed rows are expanded with a dummy 0.
constexpr Form kForms[] = {
    {Family::Letter, "\x1b[#", 0},
    {Family::Letter, "\x1bO#", 0},
    {Family::Letter, "\x1b[1;*#", kFromParameter},
    {Family::Letter, "\x1bO*#", kFromParameter}, // older xterm and Konsole
    {Family::Tilde, "\x1b[#~", 0},
    {Family::Tilde, "\x1b[#;*~", kFromParameter},
    {Family::Tilde, "\x1b[#^", kCtrl},
    {Family::Tilde, "\x1b[#$", kShift},
    {Family::Tilde, "\x1b[#@", kCtrl | kShift},
};

struct NamedKey {
    Special key;
    Family family;
    std::string_view id;
};

// A key may have several rows, as Home and End do, because terminals disagree. An id must stay
// unique within its family: the table keeps the first key entered for a sequence and ignores later
// ones.
constexpr NamedKey kNamedKeys[] = {
    {Special::Up, Family::Letter, "A"},    {Special::Down, Family::Letter, "B"},
    {Special::Right, Family::Letter, "C"}, {Special::Left, Family::Letter, "D"},
    {Special::Home, Family::Letter, "H"},  {Special::End, Family::Letter, "F"},
    {Special::F1, Family::Letter, "P"},    {Special::F2, Family::Letter, "Q"},
    {Special::F3, Family::Letter, "R"},    {Special::F4, Family::Letter, "S"},
    {Special::Home, Family::Tilde, "1"},   {Special::Insert, Family::Tilde, "2"},
    {Special::Delete, Family::Tilde, "3"}, {Special::End, Family::Tilde, "4"},
    {Special::PageUp, Family::Tilde, "5"}, {Special::PageDown, Family::Tilde, "6"},
    {Special::Home, Family::Tilde, "7"},   {Special::End, Family::Tilde, "8"}, // rxvt
    {Special::F1, Family::Tilde, "11"},    {Special::F2, Family::Tilde, "12"},
    {Special::F3, Family::Tilde, "13"},    {Special::F4, Family::Tilde, "14"},
    {Special::F5, Family::Tilde, "15"},    {Special::F6, Family::Tilde, "17"},
    {Special::F7, Family::Tilde, "18"},    {Special::F8, Family::Tilde, "19"},
    {Special::F9, Family::Tilde, "20"},    {Special::F10, Family::Tilde, "21"},
    {Special::F11, Family::Tilde, "23"},   {Special::F12, Family::Tilde, "24"},
};

// One code in all four places, so applyModifiers() returns it whatever modifiers are held.
constexpr ModifiedKey same(std::uint16_t code) {
    return {code, code, code, code};
}

// Sequences of a single terminal each, outside the forms.
struct FixedSequence {
    std::string_view sequence;
    ModifiedKey key;
    int modifiers;
};

// `key` holds the codes for all modifiers and `modifiers` picks one later: ESC [ a yields the
// Shift code of Up.
const FixedSequence kFixedSequences[] = {
    {"\x1b[[A", keys::special(Special::F1), 0}, // Linux console F1-F5
    {"\x1b[[B", keys::special(Special::F2), 0},
    {"\x1b[[C", keys::special(Special::F3), 0},
    {"\x1b[[D", keys::special(Special::F4), 0},
    {"\x1b[[E", keys::special(Special::F5), 0},
    {"\x1b[a", keys::special(Special::Up), kShift}, // rxvt
    {"\x1b[b", keys::special(Special::Down), kShift},
    {"\x1b[c", keys::special(Special::Right), kShift},
    {"\x1b[d", keys::special(Special::Left), kShift},
    {"\x1bOa", keys::special(Special::Up), kCtrl},
    {"\x1bOb", keys::special(Special::Down), kCtrl},
    {"\x1bOc", keys::special(Special::Right), kCtrl},
    {"\x1bOd", keys::special(Special::Left), kCtrl},
    {"\x1bOM", same(keys::Enter), 0}, // keypad Enter
    {"\x1b[Z", same(keys::ShiftTab), 0},
};

// xterm's parameter is 1 + the modifier bits; its Meta bit (8) has no PC key of its own.
constexpr int kLastModifierParameter = 16;

// The pattern ESC [ # ; * ~ with id "3" and parameter 5 becomes ESC [ 3 ; 5 ~, which is
// Ctrl+Delete. The parameter is ignored where the pattern has no `*`.
std::string expand(std::string_view pattern, std::string_view id, int parameter) {
    std::string out;
    for (char c : pattern) {
        if (c == '#')
            out += id;
        else if (c == '*')
            out += std::to_string(parameter);
        else
            out += c;
    }
    return out;
}

// Built on the first call and only read afterwards. It holds whole sequences, ESC included, so a
// lookup needs an exact match and no parsing.
const std::unordered_map<std::string, KeyMatch>& sequenceTable() {
    static const auto table = [] {
        std::unordered_map<std::string, KeyMatch> map;
        for (const NamedKey& named : kNamedKeys) {
            for (const Form& form : kForms) {
                if (form.family != named.family)
                    continue;
                if (form.modifiers != kFromParameter) {
                    map.emplace(expand(form.pattern, named.id, 0),
                                KeyMatch{keys::special(named.key), form.modifiers});
                    continue;
                }
                // Parameters 9 to 16 repeat 1 to 8 with Meta added, and the mask drops that bit:
                // 13 is 1 + 8 + 4, and 12 & 7 leaves 4, Ctrl.
                for (int parameter = 1; parameter <= kLastModifierParameter; ++parameter)
                    map.emplace(expand(form.pattern, named.id, parameter),
                                KeyMatch{keys::special(named.key), (parameter - 1) & 7});
            }
        }
        // Entered last, so a sequence that a form has already produced would keep the form's
        // meaning.
        for (const FixedSequence& fixed : kFixedSequences)
            map.emplace(std::string(fixed.sequence), KeyMatch{fixed.key, fixed.modifiers});
        return map;
    }();
    return table;
}

/// The numbers of a parameter string "1;5", or nothing when it holds anything but digits and
/// separators; missing numbers are 0.
std::optional<std::vector<int>> numbers(std::string_view params) {
    std::vector<int> out;
    std::size_t start = 0;
    // With `<=` an empty field at the end still counts: "1;" gives 1 and 0, and an empty string
    // gives a single 0. The result therefore has at least one number, which codePointSequence()
    // relies on when it calls front().
    while (start <= params.size()) {
        const auto end = std::min(params.find(';', start), params.size());
        const auto field = params.substr(start, end - start);
        int value = 0;
        if (!field.empty()) {
            const auto [last, error] =
                std::from_chars(field.data(), field.data() + field.size(), value);
            // The whole field must be used up, so "5x" is refused, as is a number too large for
            // int.
            if (error != std::errc{} || last != field.data() + field.size())
                return std::nullopt;
        }
        out.push_back(value);
        start = end + 1;
    }
    return out;
}

/// A character sent by its code point with the modifier parameter: kitty's `CSI code ; m u`
/// and xterm's modifyOtherKeys `CSI 27 ; m ; code ~`.
std::optional<KeyMatch> codePointSequence(std::string_view sequence) {
    // The shortest candidate is ESC, '[', one parameter byte and the final character.
    if (sequence.size() < 4 || sequence.substr(0, 2) != "\x1b[")
        return std::nullopt;
    const char final = sequence.back();
    // Without the two leading bytes and the final one: ESC [ 97;5u leaves "97;5".
    const auto fields = numbers(sequence.substr(2, sequence.size() - 3));
    if (!fields)
        return std::nullopt;
    int character = 0;
    // 1 means no modifiers, which holds when kitty's form leaves the parameter out.
    int parameter = 1;
    if (final == 'u') {
        character = fields->front();
        if (fields->size() > 1)
            parameter = (*fields)[1];
    } else if (final == '~' && fields->size() == 3 && fields->front() == 27) {
        // Here the modifiers come before the character: ESC [ 27;5;97~ is Ctrl+A, just like ESC [
        // 97;5u.
        parameter = (*fields)[1];
        character = (*fields)[2];
    } else {
        return std::nullopt;
    }
    // A missing code arrives as 0 and is refused here, as is anything past the last Unicode code
    // point.
    if (character <= 0 || character > 0x10FFFF)
        return std::nullopt;
    // A parameter left empty arrives as 0 and counts as no modifiers, like 1.
    const int modifiers = parameter > 1 ? (parameter - 1) & 7 : 0;
    return KeyMatch{characterWithModifiers(static_cast<char32_t>(character)), modifiers};
}

} // namespace

// The result 0 doubles as "no such key": KeyDecoder drops it instead of reporting an event.
std::uint16_t unicodeKey(char32_t character) {
    if (character < 0x80)
        return keys::characterKey(static_cast<std::uint8_t>(character));
    if (const auto cp437 = unicodeToCp437(character))
        return keys::code(0, *cp437);
    return 0;
}

// Each modifier starts with the plain code, so a combination without a code of its own still types
// the character. Ctrl is replaced only for small letters: 'c' gives character 3.
ModifiedKey characterWithModifiers(char32_t character) {
    ModifiedKey key = same(unicodeKey(character));
    if (character >= 'a' && character <= 'z')
        key.ctrl = keys::characterKey(static_cast<std::uint8_t>(character - 'a' + 1));
    // The test must come before the cast, which would cut U+0161 down to 61h and give it the Alt
    // code of 'a'.
    if (character < 0x80) {
        if (const auto alt = keys::altKey(static_cast<std::uint8_t>(character)))
            key.alt = alt;
    }
    return key;
}

// The table goes first, and only sequences it lacks are parsed as code points. When both fail, the
// decoder has already consumed the sequence, so it disappears without producing a key.
std::optional<KeyMatch> lookUpKeySequence(std::string_view sequence) {
    const auto& table = sequenceTable();
    if (const auto it = table.find(std::string(sequence)); it != table.end())
        return it->second;
    return codePointSequence(sequence);
}

} // namespace pixva
