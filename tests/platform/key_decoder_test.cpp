// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

std::vector<std::uint16_t> keysOf(const std::vector<InputEvent>& events) {
    std::vector<std::uint16_t> keys;
    for (const auto& e : events)
        if (e.kind == InputEvent::Kind::Key)
            keys.push_back(e.key);
    return keys;
}

/// Decodes `bytes` as one read, then as single bytes: a sequence split anywhere must decode the
/// same. The escape timeout passes at the end.
std::vector<std::uint16_t> decode(std::string_view bytes, bool utf8 = true) {
    std::vector<InputEvent> whole;
    KeyDecoder decoder(utf8);
    decoder.feed(bytes, whole);
    decoder.flush(whole);

    std::vector<InputEvent> split;
    KeyDecoder byByte(utf8);
    for (char c : bytes)
        byByte.feed(std::string_view{&c, 1}, split);
    byByte.flush(split);
    EXPECT_EQ(keysOf(whole), keysOf(split))
        << "split differently for " << testing::PrintToString(bytes);
    return keysOf(whole);
}

struct KeyCase {
    const char* what;
    std::string_view bytes;
    std::vector<std::uint16_t> keys;
};

TEST(KeyDecoderTest, DecodesWhatTerminalsSend) {
    const KeyCase cases[] = {
        {"xterm F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"vt220/rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"linux console F1-F5",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
        {"F5-F8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {0x3F00, 0x4000, 0x4100, 0x4200}},
        {"F9-F12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {0x4300, 0x4400, 0x8500, 0x8600}},
        {"xterm F1 with modifiers", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {0x5400, 0x5E00, 0x6800}},
        {"Shift+F2 in the tilde form", "\x1b[12;2~", {0x5500}},
        {"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"arrows SS3 (application mode)",
         "\x1bOA\x1bOB\x1bOD\x1bOC",
         {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"Ctrl+Up xterm", "\x1b[1;5A", {0x8D00}},
        {"Home/End xterm CSI", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
        {"Home/End SS3 (VTE)", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
        {"Home/End tilde (linux, tmux)", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
        {"Home/End rxvt", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
        {"Page Up/Down", "\x1b[5~\x1b[6~", {0x4900, 0x5100}},
        {"Insert/Delete", "\x1b[2~\x1b[3~", {0x5200, 0x5300}},
        {"rxvt Ctrl+Page Up", "\x1b[5^", {0x8400}},
        {"Enter CR, LF, keypad", "\r\n\x1bOM", {0x1C0D, 0x1C0D, 0x1C0D}},
        {"Backspace DEL and BS", "\x7f\b", {0x0E08, 0x0E08}},
        {"Tab and Shift+Tab", "\t\x1b[Z", {0x0F09, 0x0F00}},
        {"Space", " ", {0x3920}},
        {"letters with their scan codes", "aZx", {0x1E61, 0x2C5A, 0x2D78}},
        {"digits and punctuation", "1.-", {0x0231, 0x342E, 0x0C2D}},
        {"Ctrl+C", "\x03", {0x2E03}},
        {"Alt+X as ESC x", "\x1bx", {0x2D00}},
        {"Alt+X with Shift", "\x1bX", {0x2D00}},
        {"Alt+X as meta (xterm eightBitInput, UTF-8)", "\xc3\xb8", {0x2D00}},
        {"Alt+1",
         "\x1b"
         "1",
         {0x7800}},
        {"lone Escape after the timeout", "\x1b", {0x011B}},
        {"Escape twice", "\x1b\x1b", {0x011B, 0x011B}},
        {"Escape then an arrow", "\x1b\x1b[A", {0x011B, 0x4800}},
        {"umlauts to CP437", "\xc3\xa4\xc3\x9f", {0x0084, 0x00E1}},
        {"kitty CSI u for Escape and Enter", "\x1b[27u\x1b[13u", {0x011B, 0x1C0D}},
        {"unknown sequences are dropped", "\x1b[?1;2c\x1b[I\x1b[99~a", {0x1E61}},
        {"an unfinished CSI is Escape and its characters", "\x1b[", {0x011B, 0x1A5B}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, NonUtf8TerminalDeliversLatin1AndMeta) {
    EXPECT_EQ(decode("\xe4", false), std::vector<std::uint16_t>{0x0084}); // ä
    EXPECT_EQ(decode("\xf8", false), std::vector<std::uint16_t>{0x2D00}); // meta-x
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequence) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed("\x1b[1", events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(decoder.hasPending());
    decoder.feed("5~", events);
    EXPECT_EQ(keysOf(events), std::vector<std::uint16_t>{0x3F00});
    EXPECT_FALSE(decoder.hasPending());
}

TEST(KeyDecoderTest, DropsAnEndlessSequence) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed("\x1b[" + std::string(200, '1'), events);
    EXPECT_FALSE(decoder.hasPending());
    decoder.feed("a", events);
    EXPECT_EQ(keysOf(events), std::vector<std::uint16_t>{0x1E61});
}

struct MouseCase {
    const char* what;
    std::string_view bytes;
    MouseState after;
};

TEST(KeyDecoderTest, KeepsMouseButtonsFromPressToRelease) {
    const MouseCase cases[] = {
        {"left press at 1,1", "\x1b[<0;1;1M", {0, 0, 1}},
        {"left press at 10,3", "\x1b[<0;10;3M", {72, 16, 1}},
        {"press then release", "\x1b[<0;10;3M\x1b[<0;10;3m", {72, 16, 0}},
        {"right press", "\x1b[<2;80;25M", {632, 192, 2}},
        {"middle press", "\x1b[<1;2;2M", {8, 8, 4}},
        {"left and right held", "\x1b[<0;5;5M\x1b[<2;5;5M", {32, 32, 3}},
        {"right released, left still held", "\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<2;5;5m", {32, 32, 1}},
        {"drag keeps the button", "\x1b[<0;5;5M\x1b[<32;7;6M", {48, 40, 1}},
        {"wheel is no button", "\x1b[<64;3;3M", {16, 16, 0}},
        {"X10 press and release", "\x1b[M !!\x1b[M#!!", {0, 0, 0}},
        {"X10 press", "\x1b[M *#", {72, 16, 1}},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        decoder.feed(c.bytes, events);
        EXPECT_TRUE(keysOf(events).empty()) << c.what;
        ASSERT_FALSE(events.empty()) << c.what;
        const MouseState& last = events.back().mouse;
        EXPECT_EQ(last.x, c.after.x) << c.what;
        EXPECT_EQ(last.y, c.after.y) << c.what;
        EXPECT_EQ(last.buttons, c.after.buttons) << c.what;
    }
}

} // namespace
} // namespace pixva
