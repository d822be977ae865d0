// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's answers about pictures: taken out of the input whatever comes around them.

#include "platform/terminal/terminal_query.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pixva {
namespace {

// Checks both halves of asking a terminal what it can do: the bytes sent and the parsing of what
// comes back. ReplyReader::take gets raw input read by read, removes the answers and returns the
// typed keys, while the answers collect in replies(). A closing answer, device attributes or a
// status report, turns complete() true. After the last read, releaseUnfinished() hands back what
// was held as a possible answer. The table rows pair input bytes with the expected keys and
// fields.
TEST(TerminalQuery, DeviceAttributesComeLastAndAloneInsideAMultiplexer) {
    const std::string direct = terminalQuery(false);
    EXPECT_TRUE(direct.ends_with("\x1b[c")) << "the answer every terminal gives ends the wait";
    EXPECT_NE(direct.find("\x1b_G"), std::string::npos);
    EXPECT_NE(direct.find("a=q"), std::string::npos) << "queried, never stored";
    EXPECT_NE(direct.find("\x1b[>0q"), std::string::npos);
    // The sixel size now, then at most, then the colour registers: the answers tell the sizes
    // apart by this order.
    const std::size_t now = direct.find("\x1b[?2;1;0S");
    const std::size_t most = direct.find("\x1b[?2;4;0S");
    const std::size_t registers = direct.find("\x1b[?1;1;0S");
    // find returns npos, the largest size_t, for missing text. A missing first request therefore
    // fails this comparison, and a missing second one fails the next line. For the registers
    // request just its presence is checked, not its place.
    EXPECT_LT(now, most);
    EXPECT_LT(most, direct.size());
    EXPECT_LT(registers, direct.size());
    EXPECT_EQ(terminalQuery(true), "\x1b[c");
    EXPECT_EQ(colourRegisterRequest(), "\x1b[?1;3;256S\x1b[c") << "ended by the attributes too";

    // One sign is enough: rows two to five each give a single one, either a TERM beginning with
    // tmux or screen, a TMUX value or an STY value.
    struct Case {
        const char* term;
        const char* tmux;
        const char* sty;
        bool inside;
    } const cases[] = {
        {"xterm-256color", "", "", false},       {"tmux-256color", "", "", true},
        {"screen.xterm-256color", "", "", true}, {"xterm", "/tmp/tmux-1/default,9,0", "", true},
        {"xterm", "", "1234.pts-0.host", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insideMultiplexer(c.term, c.tmux, c.sty), c.inside) << c.term << c.tmux << c.sty;
}

// Each row feeds its reads one at a time to a new reader. In the row cut by a read, the version
// arrives as XTe and rm(390) and the attributes as \x1b[?6 and 2;4c, yet XTerm(390) and sixel come
// out, so the reader must keep its state between calls to take.
TEST(TerminalQuery, AnswersAreTakenOutAndKeysKept) {
    struct Case {
        const char* what;
        std::vector<std::string> reads; // as they arrive, one read each
        std::string typed;
        // Set by device attributes or by the status report \x1b[0n. A graphics OK alone leaves it
        // false, as in the BEL row.
        bool answered;
        // Needs attribute 4 as a whole number: 62;4;22 has it, while 64;14;44 merely contains the
        // digit.
        bool sixel;
        bool kitty;
        std::string version;
    } const cases[] = {
        {"sixel terminal", {"\x1b[?62;4;22c"}, "", true, true, false, ""},
        {"no sixel: attribute 14 is not 4", {"\x1b[?64;14;44c"}, "", true, false, false, ""},
        {"kitty, version, attributes",
         {"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c"},
         "",
         true,
         false,
         true,
         "kitty(0.26.5)"},
        {"graphics query refused",
         {"\x1b_Gi=31;EINVAL:bad\x1b\\\x1b[?1;2c"},
         "",
         true,
         false,
         false,
         ""},
        {"keys before, between and after",
         {"a\x1b[A", "\x1b_Gi=31;OK\x1b\\b", "\x1b[15~\x1b[?62;4cq"},
         "a\x1b[Ab\x1b[15~q",
         true,
         true,
         true,
         ""},
        {"an answer cut by a read",
         {"\x1bP>|XTe", "rm(390)\x1b\\\x1b[?6", "2;4c"},
         "",
         true,
         true,
         false,
         "XTerm(390)"},
        {"string ended by BEL", {"\x1b_Gi=31;OK\a"}, "", false, false, true, ""},
        {"nothing answered, Escape and Alt+X typed",
         {"\x1b", "\x1bx"},
         "\x1b\x1bx",
         false,
         false,
         false,
         ""},
        {"a lone Escape at the end is given back", {"z\x1b"}, "z\x1b", false, false, false, ""},
        {"Alt+Shift+P before the answer starts no string",
         {"\x1bP", "abc\r", "\x1b[?62;c", "xyz"},
         "\x1bPabc\rxyz",
         true,
         false,
         false,
         ""},
        {"Alt+_ right before the answer, Ctrl+C after it",
         {"\x1b_\x1b[?62;4c\x03"},
         "\x1b_\x03",
         true,
         true,
         false,
         ""},
        {"Alt+Shift+P then Alt+X", {"\x1bP\x1bx"}, "\x1bP\x1bx", false, false, false, ""},
        {"Alt+_ at the end is given back", {"\x1b_"}, "\x1b_", false, false, false, ""},
        {"past tmux the status report ends the answers: tmux keeps the device attributes",
         {"x\x1b_Gi=31;OK\x1b\\", "\x1b[0n", "y"},
         "xy",
         true,
         false,
         true,
         ""},
        {"another status is a key", {"\x1b[3n"}, "\x1b[3n", false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyReader reader;
        std::string typed;
        for (const std::string& read : c.reads)
            typed += reader.take(read);
        // The answers begin with Escape, so one at the end of a read may be a key or the start of
        // more. After the last read nothing can follow; without this call the rows ending in
        // Escape or Alt+_ would lose keys.
        typed += reader.releaseUnfinished();
        EXPECT_EQ(typed, c.typed);
        EXPECT_EQ(reader.complete(), c.answered);
        EXPECT_EQ(reader.replies().sixel, c.sixel);
        EXPECT_EQ(reader.replies().kitty, c.kitty);
        EXPECT_EQ(reader.replies().version, c.version);
    }
}

} // namespace
} // namespace pixva

namespace pixva {
namespace {

// The two size answers differ by order alone, so a failed first one still uses up its place:
// \x1b[?2;3S followed by 2000 x 2000 leaves the current size at 0 and fills the largest one. A
// status of 1, 2 or 3 in the second field leaves the values at 0.
TEST(TerminalQuery, GraphicsAttributesParsedStrictlyAndNeverTyped) {
    struct Case {
        const char* what;
        std::string reads;
        int width; // the size now
        int height;
        int mostWidth; // the size at most
        int mostHeight;
        // The last valid count stands, so 16 followed by 256 gives 256. The value 4294967297 is
        // 2^32 + 1 and would wrap to 1 in 32 bits; it must be rejected, not cut down.
        int registers;
    } const cases[] = {
        {"xterm in a large window", "\x1b[?2;0;1000;864S\x1b[?2;0;1000;1000S\x1b[?1;0;1024S", 1000,
         864, 1000, 1000, 1024},
        {"the size now only", "\x1b[?2;0;480;312S\x1b[?1;0;16S", 480, 312, 0, 0, 16},
        {"failures have no values", "\x1b[?2;3S\x1b[?2;3S\x1b[?1;3S", 0, 0, 0, 0, 0},
        {"a failed first answer still counts for the order", "\x1b[?2;3S\x1b[?2;0;2000;2000S", 0, 0,
         2000, 2000, 0},
        {"error status with values", "\x1b[?2;1;1000;1000S\x1b[?1;2;256S", 0, 0, 0, 0, 0},
        {"huge numbers", "\x1b[?2;0;99999;1000S\x1b[?1;0;4294967297S", 0, 0, 0, 0, 0},
        {"largest believable", "\x1b[?2;0;32767;32767S\x1b[?1;0;65535S", 32767, 32767, 0, 0, 65535},
        {"zero", "\x1b[?2;0;0;864S\x1b[?1;0;0S", 0, 0, 0, 0, 0},
        {"negative", "\x1b[?2;0;-1000;864S\x1b[?1;0;-256S", 0, 0, 0, 0, 0},
        {"missing fields", "\x1b[?2;0;1000S\x1b[?2;0;;864S\x1b[?1;0S\x1b[?1;0;S\x1b[?S", 0, 0, 0, 0,
         0},
        {"too many fields", "\x1b[?2;0;1000;864;5S\x1b[?1;0;256;1S", 0, 0, 0, 0, 0},
        {"garbage inside, no final byte before the end",
         "\x1b[?2;0;1.5;864S\x1b[?1;0;2 56S\x1b[?1;0;1:6S\x1b[?2;0;<1;>2S", 0, 0, 0, 0, 0},
        {"an unknown item", "\x1b[?3;0;7S", 0, 0, 0, 0, 0},
        {"a register grant after the count", "\x1b[?1;0;16S\x1b[?1;0;256S", 0, 0, 0, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyReader reader;
        const std::string typed = reader.take(c.reads + "\x1b[?62;4c") + reader.releaseUnfinished();
        EXPECT_EQ(typed, "") << "an answer, however malformed, is no key";
        // The attributes appended to each row end the wait, so malformed answers before them must
        // not leave the reader stuck.
        EXPECT_TRUE(reader.complete());
        const TerminalReplies& replies = reader.replies();
        // A size counts as a pair: 0 x 864 or 99999 x 1000 leaves both sides at 0.
        EXPECT_EQ(replies.sixelWidth, c.width);
        EXPECT_EQ(replies.sixelHeight, c.height);
        EXPECT_EQ(replies.sixelMostWidth, c.mostWidth);
        EXPECT_EQ(replies.sixelMostHeight, c.mostHeight);
        EXPECT_EQ(replies.colourRegisters, c.registers);
    }
}

TEST(TerminalQuery, ASecondRequestWaitsForASecondAnswer) {
    ReplyReader reader;
    EXPECT_EQ(reader.take("\x1b[?1;0;16S\x1b[?62;4c"), "");
    ASSERT_TRUE(reader.complete());
    reader.awaitAnotherAnswer();
    EXPECT_FALSE(reader.complete()) << "the grant is still on its way";
    // The grant itself does not end the wait; the attributes requested after it do. A key typed in
    // between still comes through.
    EXPECT_EQ(reader.take("x\x1b[?1;0;256S"), "x");
    EXPECT_FALSE(reader.complete());
    EXPECT_EQ(reader.take("\x1b[?62;4c"), "");
    EXPECT_TRUE(reader.complete());
    EXPECT_EQ(reader.replies().colourRegisters, 256);
}

} // namespace
} // namespace pixva
