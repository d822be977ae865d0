// SPDX-License-Identifier: GPL-3.0-or-later
// The way of showing pictures found by asking the terminal: terminals that answer as sixel or
// kitty terminals, one that says neither, one that says nothing, one inside tmux; late answers
// that must not act as keys; the picture drawn again when the window changes size.

#include "platform/video/frame_png.hpp"
#include "tests/support/kitty_image.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace pixva::test {
namespace {

// The searches below match this text byte for byte, parameters included, so a change in how the
// program opens its sixel string must be made here too.
constexpr const char* kSixelStart = "\x1bP0;1;0q";
// Matches only a command that sends and shows an image in one (a=T). The query (a=q) and the
// deletion (a=d) share the opening bytes but not this text.
constexpr const char* kKittyImage = "\x1b_Ga=T";
// Pictures are megabytes through the pseudo-terminal; other tests may hold the processors.
constexpr std::chrono::seconds kGenerous{30};

/// ART.RES with one 320 x 200 image, shown by pixva-cli show in the terminal `model`.
class ShownPicture {
  public:
    // Writes the archive first and only then starts the tool in the same directory. The tool's
    // start-up questions are answered out of the model, so all of it must be set before the
    // constructor runs.
    explicit ShownPicture(TerminalModel model, PtyTerminal::Environment env = {},
                          bool manyColours = false) {
        ResourceFixture f;
        f.hiRes = 1;
        if (manyColours)
            f.fillDistinctPalettes();
        // The name must stay the one given to the show command below.
        f.images.push_back(patternImage("ART", 320, 200, 5));
        f.write(dir_.file("ART.RES"));
        // Goes to the front so that a PIXVA_GRAPHICS from the caller stands after this empty one;
        // the truecolor case below counts on the later entry winning.
        env.insert(env.begin(), {"PIXVA_GRAPHICS", ""});
        // A model that gives no width gets cells of 8 x 16, a window of 640 x 400 pixels. Only the
        // width is tested, so a height given alone is overwritten.
        if (model.widthPixels == 0) {
            model.widthPixels = 80 * 8;
            model.heightPixels = 25 * 16;
        }
        term_ = std::make_unique<PtyTerminal>(
            "pixva-cli", std::vector<std::string>{"show", "ART.RES", "ART"}, dir_.path(), env,
            PtyTerminal::kColumns, PtyTerminal::kRows, std::move(model));
    }
    PtyTerminal& term() { return *term_; }
    /// Pumps until a picture of any kind has gone out after the clear to black.
    bool waitForPicture() {
        // True as soon as the picture has begun, not when it is complete: a test that reads the
        // whole picture has to wait for its end as well.
        return term_->waitFor(
            [&] {
                const std::string& out = term_->output();
                // The search for a picture starts at the clear, so that colours or graphics
                // commands sent earlier do not count as one.
                const std::size_t clear = out.find("\x1b[2J");
                return clear != std::string::npos &&
                       (out.find(kSixelStart, clear) != std::string::npos ||
                        out.find(kKittyImage, clear) != std::string::npos ||
                        out.find("\x1b[38;", clear) != std::string::npos);
            },
            kGenerous);
    }

  private:
    // Declared before the terminal, and so destroyed after it: the directory the program runs in
    // outlives the terminal object.
    TempDir dir_;
    std::unique_ptr<PtyTerminal> term_;
};

TEST(TerminalQueryE2e, TheAnswerChoosesHowThePictureIsSent) {
    struct Case {
        const char* what;
        TerminalModel model;
        PtyTerminal::Environment env;
        const char* marker;      // in the picture's output
        bool kittyQueryExpected; // the graphics query went out
    };
    const Case cases[] = {
        {"sixel terminal", {.deviceAttributes = "\x1b[?62;4;22c"}, {}, kSixelStart, true},
        {"kitty terminal",
         {.deviceAttributes = "\x1b[?62;22c",
          .kittyGraphics = "\x1b_Gi=31;OK\x1b\\",
          .version = "\x1bP>|kitty(0.26.5)\x1b\\"},
         {},
         kKittyImage,
         true},
        {"the emulator's own answer: symbols", {}, {}, "\x1b[38;5;", true},
        {"silent terminal: the variables, symbols", {.silent = true}, {}, "\x1b[38;5;", true},
        {"PIXVA_GRAPHICS over a sixel answer",
         {.deviceAttributes = "\x1b[?62;4c"},
         {{"PIXVA_GRAPHICS", "truecolor"}},
         "\x1b[38;2;",
         true},
        {"tmux that shows sixel itself",
         {.deviceAttributes = "\x1b[?62;4c", .kittyGraphics = "\x1b_Gi=31;OK\x1b\\"},
         {{"TMUX", "/tmp/tmux-0/default,1,0"}},
         kSixelStart,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied so that running the tests inside tmux, screen or kitty does not change the
        // result. The case's own entries are appended after these, so its TMUX value is the later
        // one.
        PtyTerminal::Environment env{{"TMUX", ""}, {"STY", ""}, {"KITTY_WINDOW_ID", ""}};
        env.insert(env.end(), c.env.begin(), c.env.end());
        ShownPicture show(c.model, env);
        ASSERT_TRUE(show.waitForPicture()) << show.term().dump();
        const std::string& out = show.term().output();
        const std::size_t picture = out.find(c.marker);
        ASSERT_NE(picture, std::string::npos) << "sent in another way";
        // Searching backwards from the picture accepts the question only if it went out before the
        // picture; one asked afterwards would not have chosen the way of sending.
        EXPECT_NE(out.rfind("\x1b[c", picture), std::string::npos) << "device attributes asked";
        // Compares two truths, so a query sent where none is expected fails as well: in the tmux
        // case it must be absent.
        EXPECT_EQ(out.rfind("\x1b_Gi=31,s=1,v=1,a=q", picture) != std::string::npos,
                  c.kittyQueryExpected);
        EXPECT_TRUE(show.term().running()) << "no answer was taken for a key";
        show.term().send("q");
        EXPECT_EQ(show.term().waitForExit(), 0);
    }
}

TEST(TerminalQueryE2e, LateAnswersNeverActAsKeys) {
    // With no answers at all, a picture on the screen means the program has stopped waiting for
    // them, so whatever is sent from here on is late.
    ShownPicture show({.silent = true});
    ASSERT_TRUE(show.waitForPicture()) << show.term().dump();
    // Answers after the wait: any key would close the picture and end the tool.
    show.term().send("\x1b_Gi=31;OK\x1b\\");
    show.term().send("\x1bP>|late(1)\x1b\\");
    show.term().send("\x1b[?62;4c");
    // Gives the program time to read the answers and act on them; checked at once, it would still
    // be running even if one had counted as a key.
    show.term().settle(std::chrono::milliseconds(300));
    EXPECT_TRUE(show.term().running()) << "an answer closed the picture";
    show.term().send("q");
    EXPECT_EQ(show.term().waitForExit(), 0);
}

TEST(TerminalQueryE2e, AResizeDrawsThePictureAgainAtTheNewSize) {
    // Cells of 8 x 17: twice the frame, 640 x 400 in the area of 640 x 408.
    ShownPicture show({.widthPixels = 80 * 8,
                       .heightPixels = 25 * 17,
                       .deviceAttributes = "\x1b[?62;c",
                       .kittyGraphics = "\x1b_Gi=31;OK\x1b\\"});
    ASSERT_TRUE(show.waitForPicture()) << show.term().dump();
    // The 400 lines of the picture are centred in 24 rows of 17 pixels, 4 black lines above and 4
    // below. The image sent covers whole cells, hence 408 and not 400.
    ASSERT_NE(show.term().output().find("s=640,v=408"), std::string::npos);
    // Everything past this offset came after the resize, so the first picture cannot satisfy the
    // searches below.
    const std::size_t before = show.term().output().size();

    // Cells of 16 x 32: three times, 960 x 600 centred in 1280 x 768, cells from row 3 to 22.
    show.term().setPixelSize(80 * 16, 25 * 32);
    // The height sent is 640, not 600: the picture begins 84 pixels down, inside row 3, and ends
    // at 684, inside row 22, which makes 20 rows of 32 pixels.
    ASSERT_TRUE(show.term().waitFor(
        [&] { return show.term().output().find("s=960,v=640", before) != std::string::npos; },
        kGenerous))
        << "no new picture";
    const std::string after = show.term().output().substr(before);
    // If no deletion was sent, find gives npos, the largest value, and the comparison fails too.
    EXPECT_LT(after.find("\x1b_Ga=d,d=A"), after.find("s=960,v=640")) << "the old one deleted";
    // The left edge is (1280 - 960) / 2 = 160 pixels, ten cells of 16, so column 11; the top edge,
    // 84 / 32, lies in the third row.
    EXPECT_NE(after.find("\x1b[3;11H"), std::string::npos) << "placed in the cell of its corner";
    EXPECT_TRUE(show.term().running());
    show.term().send("q");
    EXPECT_EQ(show.term().waitForExit(), 0);
}

/// The sixel raster and the colour registers the picture defines.
struct SentSixel {
    // The sizes stay 0 when no sixel header with a raster is found, which the test's check for a
    // width above 0 turns into a failure.
    int width = 0;
    int height = 0;
    int registers = 0;
};

SentSixel sentSixel(const std::string& out) {
    SentSixel sent;
    const std::size_t start = out.find(std::string(kSixelStart) + "\"1;1;");
    if (start == std::string::npos)
        return sent;
    std::sscanf(out.c_str() + start + std::strlen(kSixelStart), "\"1;1;%d;%d", &sent.width,
                &sent.height);
    // The terminator bounds the search for colours, so a '#' in later output is not counted.
    // Without a terminator this is npos and the loop runs to the last '#'.
    const std::size_t end = out.find("\x1b\\", start);
    std::set<int> defined;
    for (std::size_t at = out.find('#', start); at < end; at = out.find('#', at + 1)) {
        int number = 0;
        int model = 0;
        // Only a definition such as "#5;2;100;0;0" yields both numbers; a plain "#5", which
        // selects a register for drawing, yields one and is passed over. The set counts a register
        // defined twice once.
        if (std::sscanf(out.c_str() + at, "#%d;%d;", &number, &model) == 2)
            defined.insert(number);
    }
    sent.registers = int(defined.size());
    return sent;
}

TEST(TerminalQueryE2e, SixelStaysWithinWhatTheTerminalTells) {
    struct Case {
        const char* what;
        TerminalModel model;
        bool registersAsked;
        int mostWidth;
        int mostHeight;
        // Works as a switch: 16 demands exactly 16 registers, and any other value demands more
        // than 16.
        int mostRegisters;
    };
    // Cells of 16 x 32: the window would take the picture three times, 960 x 600.
    const auto xterm = [](std::string geometry, std::string registers, std::string grant) {
        // A terminal that offers sixel in its attributes (the 4). The cases differ only in the
        // three answers passed in; an empty string is the default these fields are given where a
        // case has nothing to say.
        return TerminalModel{.widthPixels = 80 * 16,
                             .heightPixels = 25 * 32,
                             .deviceAttributes = "\x1b[?63;1;2;4;6;9;15;16;22;28c",
                             .version = "\x1bP>|XTerm(379)\x1b\\",
                             .sixelGeometry = std::move(geometry),
                             .sixelMostGeometry = "\x1b[?2;3S",
                             .colourRegisters = std::move(registers),
                             .colourRegisterGrant = std::move(grant)};
    };
    const Case cases[] = {
        {"a small largest image, enough registers",
         xterm("\x1b[?2;0;500;300S", "\x1b[?1;0;1024S", ""), false, 500, 300, 256},
        {"16 registers, 256 granted",
         xterm("\x1b[?2;0;1000;1000S", "\x1b[?1;0;16S", "\x1b[?1;0;256S"), true, 1000, 1000, 256},
        {"16 registers, no more granted", xterm("", "\x1b[?1;0;16S", "\x1b[?1;3S"), true, 1000,
         1000, 16},
        {"a hostile answer: as if none", xterm("\x1b[?2;0;99999999;-5S", "\x1b[?1;0;S", ""), false,
         1000, 1000, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownPicture show(c.model, {{"TMUX", ""}, {"STY", ""}, {"KITTY_WINDOW_ID", ""}}, true);
        ASSERT_TRUE(show.waitForPicture()) << show.term().dump();
        // Waits for the terminator too, because sentSixel counts the definitions of the complete
        // picture.
        ASSERT_TRUE(show.term().waitFor(
            [&] {
                const std::string& sent = show.term().output();
                const std::size_t start = sent.find(kSixelStart);
                return start != std::string::npos &&
                       sent.find("\x1b\\", start) != std::string::npos;
            },
            kGenerous))
            << "sent in another way";
        const std::string& out = show.term().output();
        const std::size_t picture = out.find(kSixelStart);
        // The request for 256 registers must come before the picture, and must be missing where
        // the terminal already reports enough or its answer is unusable.
        EXPECT_EQ(out.rfind("\x1b[?1;3;256S", picture) != std::string::npos, c.registersAsked);
        const SentSixel sent = sentSixel(out);
        EXPECT_GT(sent.width, 0);
        EXPECT_LE(sent.width, c.mostWidth);
        EXPECT_LE(sent.height, c.mostHeight);
        // The picture has 64 colours: merged down to 16 only where no more are granted.
        if (c.mostRegisters == 16) {
            EXPECT_EQ(sent.registers, 16);
        } else {
            EXPECT_GT(sent.registers, 16);
        }
        EXPECT_TRUE(show.term().running()) << "no answer was taken for a key";
        show.term().send("q");
        EXPECT_EQ(show.term().waitForExit(), 0);
    }
}

TEST(TerminalQueryE2e, KittyPicturesCostLittleMoreThanAnIndexedPngOfTheirPixels) {
    // Cells of 16 x 32: the picture four times as large as the frame, over a megabyte raw.
    ShownPicture show({.widthPixels = 80 * 16,
                       .heightPixels = 25 * 32,
                       .deviceAttributes = "\x1b[?62;c",
                       .kittyGraphics = "\x1b_Gi=31;OK\x1b\\"});
    ASSERT_TRUE(show.waitForPicture()) << show.term().dump();
    // Has to refer to the terminal's growing output, not a copy: the last chunk is looked for and
    // cut out of it after further waiting.
    const std::string& out = show.term().output();
    const std::size_t start = out.find("\x1b_Ga=T");
    ASSERT_NE(start, std::string::npos);
    // A large kitty image goes out in chunks, and m=0 marks the last one.
    ASSERT_TRUE(show.term().waitFor([&] { return out.find("m=0;", start) != std::string::npos; },
                                    kGenerous));
    const std::string sent =
        out.substr(start, out.find("\x1b\\", out.find("m=0;", start)) + 2 - start);
    const auto shown = test::decodeKittyImage(sent);
    ASSERT_TRUE(shown) << "not a picture";

    // The same pixels as an indexed PNG at the format's default effort.
    std::vector<PngColour> colours;
    std::vector<std::uint8_t> indices;
    // Builds the palette in order of first appearance: each pixel's three bytes are looked up,
    // added if new, and stored as their position.
    for (std::size_t i = 0; i < shown->image.rgb.size(); i += 3) {
        const PngColour c{shown->image.rgb[i], shown->image.rgb[i + 1], shown->image.rgb[i + 2]};
        auto found = std::find(colours.begin(), colours.end(), c);
        if (found == colours.end())
            found = colours.insert(colours.end(), c);
        indices.push_back(std::uint8_t(found - colours.begin()));
    }
    // Must hold before the PNG is written: past 256 colours the 8-bit indices above would have
    // wrapped round.
    ASSERT_LE(colours.size(), 256u);
    std::size_t png = 0;
    // The PNG is only measured: the callback adds up the sizes and keeps no bytes.
    ASSERT_TRUE(writeIndexedPng(shown->image.width, shown->image.height, indices, colours,
                                PngEffort::Default, [&png](std::span<const std::uint8_t> bytes) {
                                    png += bytes.size();
                                    return true;
                                }));
    // Kitty's payload is base64, four characters for three bytes, so the limit is tighter than it
    // looks: for a PNG of 10000 bytes at most 12000 characters may go out, which carry no more
    // than 9000 bytes.
    EXPECT_LE(double(sent.size()), 1.2 * double(png))
        << sent.size() << " bytes sent for " << shown->image.width << " x " << shown->image.height
        << " pixels, whose indexed PNG has " << png;
    show.term().send("q");
    EXPECT_EQ(show.term().waitForExit(), 0);
}

} // namespace
} // namespace pixva::test
