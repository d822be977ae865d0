// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal/key_decoder.hpp"

#include "platform/pc_keys.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

// Checks which key codes and mouse states a KeyDecoder makes of the bytes a terminal sends. The
// table tests go through decodeEvents, which has decodeInReads run a fresh decoder for each way of
// cutting the bytes and compares the results; decode then keeps the key codes alone, by way of
// keysOf. Two tests drive a decoder directly, because they look at its pending state between feed
// and flush. Events are appended to the caller's vector, so one vector gathers the output of
// several feeds.
std::vector<std::uint16_t> keysOf(const std::vector<InputEvent>& events) {
    std::vector<std::uint16_t> keys;
    for (const auto& e : events)
        if (e.kind == InputEvent::Kind::Key)
            keys.push_back(e.key);
    return keys;
}

/// `bytes` fed in reads of the given lengths (the last read takes the rest), then the escape
/// timeout.
std::vector<InputEvent> decodeInReads(std::string_view bytes, const std::vector<std::size_t>& reads,
                                      bool utf8) {
    std::vector<InputEvent> events;
    KeyDecoder decoder(utf8);
    std::size_t start = 0;
    for (const std::size_t length : reads) {
        // The lengths must not add up to more than the size of bytes: substr throws once start
        // lies past the end, while a start exactly at the end gives an empty view.
        decoder.feed(bytes.substr(start, length), events);
        start += length;
    }
    decoder.feed(bytes.substr(start), events);
    // Without the flush, bytes that could still grow into a sequence, such as a lone ESC, would
    // stay pending and yield no key.
    decoder.flush(events);
    return events;
}

/// Decodes `bytes` as one read, split in two at every point, and byte by byte: every split
/// must give the same keys and mouse states.
std::vector<InputEvent> decodeEvents(std::string_view bytes, bool utf8 = true) {
    const auto whole = decodeInReads(bytes, {}, utf8);
    // Cuts run from 1 to size - 1, so both reads hold at least one byte, and input of a single
    // byte is not cut at all.
    for (std::size_t at = 1; at < bytes.size(); ++at)
        EXPECT_EQ(decodeInReads(bytes, {at}, utf8), whole)
            << "split at " << at << " of " << testing::PrintToString(bytes);
    // Parentheses matter: they make bytes.size() elements of value 1, where braces would make a
    // list of two numbers.
    const std::vector<std::size_t> byByte(bytes.size(), 1);
    EXPECT_EQ(decodeInReads(bytes, byByte, utf8), whole)
        << "byte by byte: " << testing::PrintToString(bytes);
    return whole;
}

std::vector<std::uint16_t> decode(std::string_view bytes, bool utf8 = true) {
    return keysOf(decodeEvents(bytes, utf8));
}

using keys::characterKey;
using keys::code;
using keys::Special;

constexpr std::uint16_t shift(Special key) {
    return keys::special(key).shift;
}
constexpr std::uint16_t ctrl(Special key) {
    return keys::special(key).ctrl;
}
constexpr std::uint16_t alt(Special key) {
    return keys::special(key).alt;
}

// bytes is a view, so the text behind it must outlive the case.
struct KeyCase {
    const char* what;
    std::string_view bytes;
    std::vector<std::uint16_t> keys;
};

TEST(KeyDecoderTest, DecodesWhatTerminalsSend) {
    using namespace keys;
    // 64 bytes of reply (3 + 60 + 1), then an x. It is a named string because its case holds just
    // a view of it.
    const std::string longReplyThenX = "\x1b[?" + std::string(60, '1') + "cx";
    // Key codes carry the scan code in the high byte and the character in the low one: a is
    // 0x1E61. The modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta 8, so 8 means the
    // first three together and gives the Ctrl code, 4 means Shift and Alt and gives Alt, and 9
    // leaves plain F5. Some literals are cut in two since a hex escape would swallow a following
    // hex digit.
    const KeyCase cases[] = {
        {"xterm F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {F1, F2, F3, F4}},
        {"vt220/rxvt F1-F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {F1, F2, F3, F4}},
        {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {F1, F2, F3, F4, F5}},
        {"F5-F8", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {F5, F6, F7, F8}},
        {"F9-F12", "\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {F9, F10, F11, F12}},
        {"xterm F1 with modifiers",
         "\x1b[1;2P\x1b[1;5P\x1b[1;3P",
         {shift(Special::F1), ctrl(Special::F1), alt(Special::F1)}},
        {"older xterm F1 with Ctrl in SS3", "\x1bO5P", {ctrl(Special::F1)}},
        {"Shift+F2 in the tilde form", "\x1b[12;2~", {shift(Special::F2)}},
        {"Ctrl before Alt before Shift",
         "\x1b[15;8~\x1b[15;4~",
         {ctrl(Special::F5), alt(Special::F5)}},
        {"Meta alone has no PC code", "\x1b[15;9~", {F5}},
        {"arrows CSI", "\x1b[A\x1b[B\x1b[D\x1b[C", {Up, Down, Left, Right}},
        {"arrows SS3 (application mode)", "\x1bOA\x1bOB\x1bOD\x1bOC", {Up, Down, Left, Right}},
        {"Ctrl+arrows xterm",
         "\x1b[1;5A\x1b[1;5C\x1b[1;5D",
         {CtrlUp, ctrl(Special::Right), ctrl(Special::Left)}},
        {"Alt+Page Down, Ctrl+Delete",
         "\x1b[6;3~\x1b[3;5~",
         {alt(Special::PageDown), ctrl(Special::Delete)}},
        {"Home/End xterm CSI", "\x1b[H\x1b[F", {Home, End}},
        {"Home/End SS3 (VTE)", "\x1bOH\x1bOF", {Home, End}},
        {"Home/End tilde (linux, tmux)", "\x1b[1~\x1b[4~", {Home, End}},
        {"Home/End rxvt", "\x1b[7~\x1b[8~", {Home, End}},
        {"Page Up/Down", "\x1b[5~\x1b[6~", {PageUp, PageDown}},
        {"Insert/Delete", "\x1b[2~\x1b[3~", {Insert, Delete}},
        {"rxvt Ctrl+Page Up", "\x1b[5^", {CtrlPageUp}},
        {"rxvt Shift+Page Up, then a key", "\x1b[5$a", {PageUp, characterKey('a')}},
        {"rxvt Ctrl+Shift+F5", "\x1b[15@", {ctrl(Special::F5)}},
        {"rxvt Shift+arrows", "\x1b[a\x1b[b\x1b[c\x1b[d", {Up, Down, Right, Left}},
        {"rxvt Ctrl+arrows",
         "\x1bOa\x1bOb\x1bOc\x1bOd",
         {CtrlUp, ctrl(Special::Down), ctrl(Special::Right), ctrl(Special::Left)}},
        {"Enter CR, LF, keypad", "\r\n\x1bOM", {Enter, Enter, Enter}},
        {"Backspace DEL and BS", "\x7f\b", {Backspace, Backspace}},
        {"Tab and Shift+Tab", "\t\x1b[Z", {Tab, ShiftTab}},
        {"Space", " ", {Space}},
        {"letters with their scan codes", "aZx", {0x1E61, 0x2C5A, 0x2D78}},
        {"digits and punctuation", "1.-", {0x0231, 0x342E, 0x0C2D}},
        {"Ctrl+C", "\x03", {0x2E03}},
        {"Alt+X as ESC x", "\x1bx", {AltX}},
        {"Alt+X with Shift", "\x1bX", {AltX}},
        {"Alt+X in kitty's form", "\x1b[120;3u", {AltX}},
        {"Alt+X in xterm's modifyOtherKeys form", "\x1b[27;3;120~", {AltX}},
        {"Ctrl+A in kitty's form", "\x1b[97;5u", {0x1E01}},
        {"Alt+Backspace, Alt+Enter", "\x1b\x7f\x1b\r", {AltBackspace, AltEnter}},
        {"Alt+1",
         "\x1b"
         "1",
         {0x7800}},
        {"lone Escape after the timeout", "\x1b", {Escape}},
        {"Escape twice", "\x1b\x1b", {Escape, Escape}},
        {"Escape then an arrow", "\x1b\x1b[A", {Escape, Up}},
        {"umlauts to CP437", "\xc3\xa4\xc3\x9f", {0x0084, 0x00E1}},
        {"glyphs of the control codes", "\xe2\x86\x92\xe2\x99\xaa", {0x001A, 0x000D}},
        {"o with stroke is a character, never Alt+X", "\xc3\xb8\xc3\x98", {}},
        {"characters outside CP437 are dropped",
         "\xe2\x82\xac\xf0\x9f\x98\x80"
         "a",
         {characterKey('a')}},
        {"a byte that is no UTF-8 is never meta",
         "\xf8"
         "a",
         {characterKey('a')}},
        {"kitty CSI u for Escape and Enter", "\x1b[27u\x1b[13u", {Escape, Enter}},
        {"unknown sequences are dropped", "\x1b[?1;2c\x1b[I\x1b[99~a", {characterKey('a')}},
        {"terminal replies are no keys",
         "\x1b[?62;4c\x1b[?2026;2$y\x1b[?1u\x1b[>0;10;1c"
         "b",
         {characterKey('b')}},
        {"a reply longer than any key, then a key", longReplyThenX, {characterKey('x')}},
        {"a sequence broken by a control byte", "\x1b[1\x03", {0x2E03}},
        {"an unfinished CSI is Escape and its characters", "\x1b[", {Escape, 0x1A5B}},
        {"an unfinished SS3 is Escape and its characters, never Alt",
         "\x1bO1",
         {Escape, characterKey('O'), characterKey('1')}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, NonUtf8TerminalDeliversLatin1AndMeta) {
    EXPECT_EQ(decode("\xe4", false), std::vector<std::uint16_t>{0x0084});     // ä
    // 0xF8 is x (0x78) with the top bit set. It counts as meta here, unlike in UTF-8 mode, where
    // the table above drops it.
    EXPECT_EQ(decode("\xf8", false), std::vector<std::uint16_t>{keys::AltX}); // meta-x
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequence) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    decoder.feed("\x1b[1", events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(decoder.hasPending());
    decoder.feed("5~", events);
    // The two reads join to ESC [ 15 ~, one F5; comparing the whole list also shows that no digit
    // came out as a key.
    EXPECT_EQ(keysOf(events), std::vector<std::uint16_t>{keys::F5});
    EXPECT_FALSE(decoder.hasPending());
}

TEST(KeyDecoderTest, SkipsAnEndlessSequenceUntilItEndsOrTimesOut) {
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    const std::string endless = "\x1b[" + std::string(200, '1');
    decoder.feed(endless, events);
    decoder.feed(std::string(200, '2'), events);
    decoder.feed("~a", events);
    EXPECT_EQ(keysOf(events), std::vector<std::uint16_t>{characterKey('a')})
        << "its final character ends it";

    // The same decoder goes on, but the a must go from the list, as feed appends.
    events.clear();
    decoder.feed(endless, events);
    EXPECT_TRUE(decoder.hasPending()) << "the device waits for the escape timeout";
    decoder.flush(events);
    EXPECT_FALSE(decoder.hasPending());
    decoder.feed("1", events);
    // The list holds the 1 alone: flush gave neither an Escape nor the skipped digits, unlike the
    // short unfinished CSI in the table above.
    EXPECT_EQ(keysOf(events), std::vector<std::uint16_t>{characterKey('1')})
        << "after the timeout, keys count again";
}

// after holds column and row, counted from 1, and the held buttons as bits: 1 left, 2 right, 4
// middle.
struct MouseCase {
    const char* what;
    std::string_view bytes;
    MouseState after;
};

TEST(KeyDecoderTest, KeepsMouseButtonsFromPressToRelease) {
    // In the reports starting with ESC [ <, button 0 is left, 1 middle and 2 right, 32 is added
    // for motion and 64 marks the wheel; M presses and m releases. X10 sends three characters,
    // each 32 above its value: space, * and # are 32, 42 and 35, so button 0 at 10,3. A button
    // value of 3 is a release, and a position of 0 becomes 1.
    const MouseCase cases[] = {
        {"left press at 1,1", "\x1b[<0;1;1M", {1, 1, 1}},
        {"left press at 10,3", "\x1b[<0;10;3M", {10, 3, 1}},
        {"press then release", "\x1b[<0;10;3M\x1b[<0;10;3m", {10, 3, 0}},
        {"right press", "\x1b[<2;80;25M", {80, 25, 2}},
        {"middle press", "\x1b[<1;2;2M", {2, 2, 4}},
        {"left and right held", "\x1b[<0;5;5M\x1b[<2;5;5M", {5, 5, 3}},
        {"right released, left still held", "\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<2;5;5m", {5, 5, 1}},
        {"drag keeps the button", "\x1b[<0;5;5M\x1b[<32;7;6M", {7, 6, 1}},
        {"wheel is no button", "\x1b[<64;3;3M", {3, 3, 0}},
        {"beyond the window", "\x1b[<0;300;200M", {300, 200, 1}},
        {"X10 press and release", "\x1b[M !!\x1b[M#!!", {1, 1, 0}},
        {"X10 press", "\x1b[M *#", {10, 3, 1}},
        {"X10 press at column 0", "\x1b[M   ", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        const auto events = decodeEvents(c.bytes);
        EXPECT_TRUE(keysOf(events).empty()) << c.what;
        // back() on an empty vector is undefined, hence ASSERT, which leaves the test here.
        ASSERT_FALSE(events.empty()) << c.what;
        // The last state counts, so a case with several reports checks what has built up: left (1)
        // and right (2) held give 3.
        EXPECT_EQ(events.back().mouse, c.after) << c.what;
    }
}

TEST(KeyDecoderTest, MalformedMouseReportsAreNeitherMiceNorKeys) {
    // One number too few, one too many and one left empty. No event may come even from the flush,
    // where leftover bytes could turn into Escape and characters.
    for (const std::string_view bytes : {"\x1b[<0;1M", "\x1b[<0;1;2;3M", "\x1b[<0;;2M"})
        EXPECT_TRUE(decodeEvents(bytes).empty()) << testing::PrintToString(bytes);
}

} // namespace
} // namespace pixva
