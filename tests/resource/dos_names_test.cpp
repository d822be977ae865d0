// SPDX-License-Identifier: GPL-3.0-or-later
// 8.3 names made from long picture names: readable, a sequence number kept, a ~N only on a
// clash.

#include "resource/dos_names.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pixva::test {
namespace {

TEST(DosNames, KeepWhatFitsAndShortenWordsFromTheLastOne) {
    const struct {
        const char* stem;
        const char* base;
    } cases[] = {
        {"ok", "OK"},                    // fits: every character stays
        {"tree_2", "TREE_2"},            // fits with its separator
        {"a b", "A_B"},                  // what DOS does not take becomes "_"
        {"captain-right-0", "CAPRIGH0"}, // the number stays whole at the end
        {"captain-right-1", "CAPRIGH1"},
        {"captain-right-12", "CAPRIG12"},
        {"explosion12", "EXPLOS12"}, // a number at the end of the last word
        {"hero sprite", "HEROSPRI"},
        {"a long name one", "ALONAONE"}, // short words give their spare characters
        {"frame-20240101", "FRAM2024"},  // a long number is shortened like a word
        {"____________", "________"},    // no word at all: the start
        {"", "IMAGE"},
        {"\xc3\xa4pfel-links-3", "PFELINK3"}, // bytes beyond ASCII part words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string base = readableDosBase(c.stem);
        EXPECT_EQ(base, c.base);
        EXPECT_LE(base.size(), kDosBaseLength);
    }
}

TEST(DosNames, AClashTakesTheNextFreeTilde) {
    const std::set<std::string> taken = {"CAPRIGH0", "CAPRIG~1", "X"};
    const auto isTaken = [&](const std::string& b) { return taken.count(b) > 0; };
    EXPECT_EQ(freeDosBase("CAPRIGH1", isTaken), "CAPRIGH1");
    EXPECT_EQ(freeDosBase("CAPRIGH0", isTaken), "CAPRIG~2");
    EXPECT_EQ(freeDosBase("X", isTaken), "X~1");
    // Past ~9 the suffix eats one more character of the base.
    const auto firstTen = [](const std::string& b) {
        return b == "LONGNAME" || (b.size() == 8 && b[6] == '~' && b[7] != '0');
    };
    EXPECT_EQ(freeDosBase("LONGNAME", firstTen), "LONGN~10");
    EXPECT_EQ(freeDosBase("A", [](const std::string&) { return true; }), "");
}

} // namespace
} // namespace pixva::test
