// SPDX-License-Identifier: GPL-3.0-or-later
// The way pictures are shown, chosen from the terminal's variables and its answers to the
// start-up query.

#include "platform/terminal/terminal_description.hpp"
#include "platform/terminal/terminal_graphics.hpp"

#include <gtest/gtest.h>

namespace pixva {
namespace {

using enum TerminalGraphics;

const TerminalReplies kSilent{};
// Not the same as silence: this terminal replied and named no picture format, so the kitty
// variables no longer count.
const TerminalReplies kNoPictures{.answered = true};
const TerminalReplies kSixel{.answered = true, .sixel = true};

// Takes the description by value, so the table can derive several cases from one constant without
// changing it.
TerminalDescription answering(TerminalDescription terminal, const TerminalReplies& replies) {
    terminal.replies = replies;
    return terminal;
}

// Returns a description like answering does, so the two can be nested for a multiplexer that has
// replied.
TerminalDescription inMultiplexer(TerminalDescription terminal) {
    terminal.multiplexer = true;
    return terminal;
}

// The order of the choice: a known PIXVA_GRAPHICS wins, then the replies if the terminal answered,
// then the variables, and symbols are left when nothing else fits. iTerm2 is an exception, since
// TERM_PROGRAM still names it after an answer without pictures, though not inside a multiplexer.
TEST(TerminalGraphicsChoice, FromTheVariablesAndTheAnswers) {
    struct Case {
        const char* what;
        TerminalDescription terminal;
        TerminalGraphics expected;
    };
    // Offers both formats, so a result of Kitty shows which one is preferred.
    const TerminalReplies kitty{.answered = true, .sixel = true, .kitty = true};
    // All three kitty signs are set at once, and true colour with them. Where kitty is ruled out,
    // the expected result is therefore SymbolsTrueColor and not Symbols256.
    const TerminalDescription kittyOutside{
        .term = "xterm-kitty", .colorTerm = "truecolor", .kittyWindowId = "1"};
    // Designated initializers must follow the order in which the fields are declared, and fields
    // left out keep their defaults. For symbols COLORTERM decides: "truecolor" or "24bit" gives
    // true colour, anything else 256 colours. Override names are matched with their case: "Sixel"
    // is unknown, and that row gets Sixel from the reply.
    const Case cases[] = {
        // A terminal that did not answer: its variables.
        {"kitty by TERM", {.term = "xterm-kitty"}, Kitty},
        {"kitty by its variables, in true colour", kittyOutside, Kitty},
        {"kitty by its window",
         {.term = "xterm-256color", .colorTerm = "truecolor", .kittyWindowId = "3"},
         Kitty},
        {"iTerm2",
         {.term = "xterm-256color", .colorTerm = "truecolor", .termProgram = "iTerm.app"},
         Iterm2},
        {"WezTerm", {.term = "xterm-256color", .termProgram = "WezTerm"}, Iterm2},
        {"sixel in TERM", {.term = "xterm-sixel"}, Sixel},
        {"symbols, truecolor",
         {.term = "xterm-256color", .colorTerm = "truecolor"},
         SymbolsTrueColor},
        {"symbols, 24bit", {.term = "xterm-256color", .colorTerm = "24bit"}, SymbolsTrueColor},
        {"symbols", {.term = "xterm-256color"}, Symbols256},
        {"a kitty answer without the device attributes does not count",
         {.term = "xterm-256color", .replies = {.kitty = true}},
         Symbols256},

        // Inside a multiplexer that did not answer the outer terminal's variables do not hold.
        {"silent multiplexer, kitty outside", inMultiplexer(kittyOutside), SymbolsTrueColor},
        {"silent multiplexer, sixel in TERM",
         {.term = "xterm-sixel", .multiplexer = true},
         Symbols256},
        {"silent multiplexer, iTerm2 outside",
         {.term = "tmux-256color", .termProgram = "iTerm.app", .multiplexer = true},
         Symbols256},

        // A terminal that answered: the answer, whatever the variables say.
        {"kitty before sixel", {.term = "xterm-256color", .replies = kitty}, Kitty},
        {"sixel", {.term = "xterm-256color", .replies = kSixel}, Sixel},
        {"iTerm2 by its version",
         {.term = "xterm-256color", .replies = {.answered = true, .version = "iTerm2 3.4.19"}},
         Iterm2},
        {"iTerm2 by TERM_PROGRAM",
         {.term = "xterm-256color", .termProgram = "iTerm.app", .replies = kNoPictures},
         Iterm2},
        {"no pictures, 24-bit colours",
         {.term = "xterm-256color", .colorTerm = "truecolor", .replies = kNoPictures},
         SymbolsTrueColor},
        {"no pictures", {.term = "xterm-256color", .replies = kNoPictures}, Symbols256},
        {"an answer beats the variables", answering(kittyOutside, kNoPictures), SymbolsTrueColor},
        {"tmux that shows sixel",
         {.term = "tmux-256color", .multiplexer = true, .replies = kSixel},
         Sixel},
        {"multiplexer without pictures, kitty outside",
         answering(inMultiplexer(kittyOutside), kNoPictures), SymbolsTrueColor},
        {"multiplexer, iTerm2 outside",
         {.term = "screen",
          .termProgram = "iTerm.app",
          .multiplexer = true,
          .replies = kNoPictures},
         Symbols256},

        // PIXVA_GRAPHICS beats everything; an unknown value is no choice.
        {"forced 256 over kitty",
         {.term = "xterm-kitty", .kittyWindowId = "1", .graphicsOverride = "256"},
         Symbols256},
        {"forced 256 over the answer", {.graphicsOverride = "256", .replies = kitty}, Symbols256},
        {"forced sixel", {.term = "xterm", .graphicsOverride = "sixel"}, Sixel},
        {"forced kitty in a silent multiplexer",
         {.graphicsOverride = "kitty", .multiplexer = true, .replies = kSilent},
         Kitty},
        {"forced iterm2", {.graphicsOverride = "iterm2", .replies = kSixel}, Iterm2},
        {"forced truecolor",
         {.graphicsOverride = "truecolor", .replies = kSixel},
         SymbolsTrueColor},
        {"forced 24bit", {.graphicsOverride = "24bit"}, SymbolsTrueColor},
        {"forced symbols", {.graphicsOverride = "symbols"}, SymbolsTrueColor},
        {"unknown PIXVA_GRAPHICS", {.term = "xterm", .graphicsOverride = "nonsense"}, Symbols256},
        {"unknown PIXVA_GRAPHICS, sixel answer",
         {.term = "xterm", .graphicsOverride = "Sixel", .replies = kSixel},
         Sixel},
    };
    // The cases do not depend on each other or on the environment, as each one carries its whole
    // description.
    for (const Case& c : cases)
        EXPECT_EQ(chooseTerminalGraphics(c.terminal), c.expected) << c.what;
}

// Each limit is taken from the best answer there is: the largest size the terminal allows, then
// its present size, then a default. Only a terminal whose version names XTerm gets 1000 x 1000 by
// default; for others 0 means no limit. Colour registers fall back to 256 by themselves, whatever
// is known of the size.
TEST(TerminalGraphicsChoice, SixelLimitsFromTheAnswersOrXtermsDefault) {
    struct Case {
        const char* what;
        TerminalReplies replies;
        // Width, height and registers, in this order.
        SixelLimits expected;
    } const cases[] = {
        {"the size at most before the size now",
         {.answered = true,
          .sixel = true,
          .version = "XTerm(379)",
          .sixelWidth = 1000,
          .sixelHeight = 768,
          .sixelMostWidth = 2000,
          .sixelMostHeight = 1500,
          .colourRegisters = 1024},
         {2000, 1500, 1024}},
        {"the size now where no more is told",
         {.answered = true, .sixel = true, .sixelWidth = 1000, .sixelHeight = 864},
         {1000, 864, 256}},
        {"a silent xterm: its default",
         {.answered = true, .sixel = true, .version = "XTerm(379)"},
         {1000, 1000, 256}},
        {"another terminal that tells nothing: no limit",
         {.answered = true, .sixel = true, .version = "foot(1.13.1)"},
         {0, 0, 256}},
        {"few registers", {.answered = true, .sixel = true, .colourRegisters = 16}, {0, 0, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TERM is "xterm" in all cases, also for the one that answers as foot and for the one
        // without a version. Their size of 0 shows that the version in the reply, and not TERM,
        // brings in xterm's default.
        const SixelLimits got = sixelLimits({.term = "xterm", .replies = c.replies});
        // Compared field by field, so a failure names the limit that is wrong.
        EXPECT_EQ(got.maxWidth, c.expected.maxWidth);
        EXPECT_EQ(got.maxHeight, c.expected.maxHeight);
        EXPECT_EQ(got.registers, c.expected.registers);
    }
}

} // namespace
} // namespace pixva
