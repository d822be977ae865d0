// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource/dos_names.hpp"

#include <vector>

namespace pixva {

namespace {
// Shortens long picture names to DOS bases of at most 8 characters and settles clashes between
// them. readableDosBase maps a stem through dosNameCharacter and, if it is too long, splits it
// into words that share the room; freeDosBase then numbers a base that the caller's isTaken
// reports as used.
bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
} // namespace

char dosNameCharacter(char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '!' ||
        c == '#' || c == '$' || c == '%' || c == '&' || c == '(' || c == ')' || c == '@' ||
        c == '^' || c == '{' || c == '}' || c == '~')
        return c;
    // Works byte by byte, so a UTF-8 letter of two bytes becomes two underscores.
    return '_';
}

std::string readableDosBase(std::string_view stem) {
    std::string whole;
    for (const char c : stem)
        whole.push_back(dosNameCharacter(c));
    if (whole.empty())
        return "IMAGE";
    if (whole.size() <= kDosBaseLength)
        return whole;

    std::vector<std::string> words;
    std::string word;
    for (const char c : stem) {
        if (isAsciiLetterOrDigit(c)) {
            word.push_back(dosNameCharacter(c));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    // A trailing number, alone or at the end of the last word, stays whole; one of 4 digits or
    // more is kept only as far as it fits, like a word.
    std::string number;
    if (!words.empty()) {
        std::string& last = words.back();
        // For a word of digits alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole word counts as digits.
        const std::size_t digits = last.size() - (last.find_last_not_of("0123456789") + 1);
        const bool alone = digits == last.size();
        if (digits > 0 && digits < kDosBaseLength / 2 && (!alone || words.size() > 1)) {
            number = last.substr(last.size() - digits);
            last.erase(last.size() - digits);
            if (last.empty())
                words.pop_back();
        }
    }
    if (words.empty())
        return whole.substr(0, kDosBaseLength);

    // One character a word in turn, from the last word back, until the base is full.
    std::vector<std::size_t> kept(words.size(), 0);
    // For "captain-right-0" the number takes 1 of 8, leaving 7. Going from the last word back,
    // RIGHT gets 4 and CAPTAIN 3, which gives "CAPRIGH0".
    std::size_t budget = kDosBaseLength - number.size();
    // A round in which no word grows ends the loop; short words such as those of "a---------b" run
    // out before the budget does.
    for (bool grew = true; budget > 0 && grew;) {
        grew = false;
        for (std::size_t k = words.size(); k-- > 0 && budget > 0;)
            if (kept[k] < words[k].size()) {
                ++kept[k];
                --budget;
                grew = true;
            }
    }
    std::string base;
    for (std::size_t k = 0; k < words.size(); ++k)
        base += words[k].substr(0, kept[k]);
    return base + number;
}

std::string freeDosBase(const std::string& base,
                        const std::function<bool(const std::string&)>& isTaken) {
    if (!isTaken(base))
        return base;
    // The bound keeps the suffix within 8 characters, so the subtraction below cannot wrap.
    // "CAPRIGH0" becomes "CAPRIG~1", and from 10 on "CAPRI~10".
    for (int n = 1; n < 10'000'000; ++n) {
        const std::string suffix = "~" + std::to_string(n);
        const std::string candidate = base.substr(0, kDosBaseLength - suffix.size()) + suffix;
        if (!isTaken(candidate))
            return candidate;
    }
    return {};
}

} // namespace pixva
