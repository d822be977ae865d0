// SPDX-License-Identifier: GPL-3.0-or-later
// Animations in a real terminal, pixva-cli play and the screen's A: for each group and each
// kind of terminal the frames go out in their order and loop, kitty gets each frame once and
// then only places it, and a key ends the play at once.

#include "platform/video/frame_renderer.hpp"
#include "tests/support/animation_fixture.hpp"
#include "tests/support/kitty_commands.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace pixva::test {
namespace {

using Colour = std::array<std::uint8_t, 3>;
using Clock = std::chrono::steady_clock;

// Frames go out every 125 ms; other tests may hold the processors meanwhile.
constexpr std::chrono::seconds kGenerous{30};

// 80 x 25 cells of 8 x 16 pixels.
TerminalModel pixelTerminal() {
    TerminalModel model;
    model.widthPixels = 640;
    model.heightPixels = 400;
    return model;
}

/// The colour each picture of the output shows, in the order they went out: each frame is one
/// colour on black. For kitty the colours of the transmissions, by image id.
class FramesSeen {
  public:
    // The whole output is parsed again for each object. The waiting loops below therefore build a
    // new one at each poll, and an object never changes once it is made.
    FramesSeen(const std::string& out, const std::string& graphics) {
        if (graphics == "kitty")
            readKitty(out);
        else if (graphics == "sixel")
            readSixel(out);
        else
            readSymbols(out);
    }
    /// The colours in the order shown.
    std::vector<Colour> shown;
    /// Kitty: image ids in the order transmitted, and in the order placed.
    std::vector<std::string> transmitted;
    std::vector<std::string> placed;

  private:
    // Black counts as surround or background in the sixel and symbol readers, so a frame of the
    // test art must not be black itself.
    static bool black(const Colour& c) { return c == Colour{0, 0, 0}; }

    // For kitty, action t only stores a picture under its id and action p puts a stored one on the
    // screen. Only placements count as shown; other actions, such as deleting, are passed over.
    void readKitty(const std::string& out) {
        std::map<std::string, Colour> colourOf;
        for (const KittyCommand& command : kittyCommands(out)) {
            const std::string action = command.keys.at("a");
            if (action == "t") {
                const std::string id = command.keys.at("i");
                const auto image = transmittedImage(command);
                ASSERT_TRUE(image && !image->rgb.empty()) << "frame " << id << " is no picture";
                // The first pixel stands for the whole frame, which holds as long as the
                // transmitted picture has no black border of its own.
                colourOf[id] = Colour{image->rgb[0], image->rgb[1], image->rgb[2]};
                transmitted.push_back(id);
            } else if (action == "p") {
                const std::string id = command.keys.at("i");
                placed.push_back(id);
                // Placing an id that was never transmitted still adds an entry, with a marker
                // colour, so that shown and placed stay the same length.
                shown.push_back(colourOf.count(id) ? colourOf[id] : Colour{1, 1, 1});
            }
        }
    }
    void readSixel(const std::string& out) {
        // A colour register: "#N;2;R;G;B" in percent.
        const std::regex reg("#[0-9]+;2;([0-9]+);([0-9]+);([0-9]+)");
        for (std::size_t at = out.find("\033P"); at != std::string::npos;
             at = out.find("\033P", at + 1)) {
            // A picture still on its way has no terminator yet. The length is then larger than
            // what is left, the body runs to the end of the output, and the picture is counted
            // already.
            const std::string body = out.substr(at, out.find("\033\\", at) - at);
            Colour colour{};
            for (std::sregex_iterator it(body.begin(), body.end(), reg), end; it != end; ++it) {
                const Colour c{percentToByte((*it)[1]), percentToByte((*it)[2]),
                               percentToByte((*it)[3])};
                // The last register that is not black gives the frame its colour. A picture that
                // defines none is still counted, as black.
                if (!black(c))
                    colour = c;
            }
            shown.push_back(colour);
        }
    }
    void readSymbols(const std::string& out) {
        // Each frame starts on a cleared screen; its cells carry 24-bit colours.
        const std::regex sgr("\033\\[[0-9;]*[34]8;2;([0-9]+);([0-9]+);([0-9]+)");
        // Output before the first cleared screen belongs to no frame and is ignored.
        std::size_t at = out.find("\033[2J");
        while (at != std::string::npos) {
            const std::size_t next = out.find("\033[2J", at + 1);
            const std::string body =
                out.substr(at, next == std::string::npos ? out.npos : next - at);
            std::optional<Colour> colour;
            // The pattern takes foreground (38) and background (48) colours. Its leading part is
            // greedy, so in a sequence that sets both, the later one is read:
            // "38;2;0;0;0;48;2;200;0;0" gives 200, 0, 0.
            for (std::sregex_iterator it(body.begin(), body.end(), sgr), end; it != end; ++it) {
                const Colour c{byte((*it)[1]), byte((*it)[2]), byte((*it)[3])};
                if (!black(c)) {
                    colour = c;
                    break;
                }
            }
            // A cleared screen without any colour adds nothing, unlike a sixel picture without
            // one. Clearing the screen before or after the play thus does not count as a frame.
            if (colour)
                shown.push_back(*colour);
            at = next;
        }
    }
    static std::uint8_t byte(const std::ssub_match& m) {
        return static_cast<std::uint8_t>(std::stoi(m.str()));
    }
    static std::uint8_t percentToByte(const std::ssub_match& m) {
        // Adding 50 rounds to the nearest byte: 50 percent gives (12750 + 50) / 100 = 128, and 100
        // percent gives 255. The tests compare colours exactly, so the art's colours have to
        // survive being sent as whole percents.
        return static_cast<std::uint8_t>((std::stoi(m.str()) * 255 + 50) / 100);
    }
};

struct TerminalKind {
    const char* graphics; // PIXVA_GRAPHICS
};

constexpr TerminalKind kTerminals[] = {{"kitty"}, {"sixel"}, {"truecolor"}};

TEST(AnimationE2e, PlayLoopsTheGroupsFramesInOrder) {
    if (missingRendererLibrary())
        GTEST_SKIP() << "the renderer library " << missingRendererLibrary() << " is missing";
    const AnimationArt art = animationArt();
    // The numbers are rows of the art in the order the group plays them. They are neither
    // ascending nor contiguous, so a player that went by the order of the rows would show the
    // wrong colours.
    const std::pair<const char*, std::vector<std::size_t>> groups[] = {{"walk", {2, 4, 0}},
                                                                       {"blink", {5, 3}}};
    for (const auto& [group, rows] : groups) {
        for (const TerminalKind& kind : kTerminals) {
            SCOPED_TRACE(std::string(group) + " on " + kind.graphics);
            TempDir dir;
            art.write(dir.path());
            PtyTerminal term("pixva-cli", {"play", "ART.RES", group}, dir.path(),
                             {{"PIXVA_GRAPHICS", kind.graphics}}, PtyTerminal::kColumns,
                             PtyTerminal::kRows, pixelTerminal());
            // Two whole loops and the start of a third.
            const std::size_t wanted = rows.size() * 2 + 1;
            // For walk this waits for 3 * 2 + 1 = 7 frames, for blink for 5. Ending on the first
            // frame of a third loop shows the step from last to first twice.
            ASSERT_TRUE(term.waitFor(
                [&] { return FramesSeen(term.output(), kind.graphics).shown.size() >= wanted; },
                kGenerous, std::chrono::milliseconds(0)))
                << term.output().size() << " bytes";
            term.sendKey(Key::Space);
            ASSERT_EQ(term.waitForExit(kGenerous), 0);
            // The output is read again after the exit, because more frames may have gone out
            // before the key arrived. All of them are checked: frame 7 of walk, counted from 0,
            // must show rows[7 % 3], which is row 4.
            const FramesSeen seen(term.output(), kind.graphics);
            for (std::size_t i = 0; i < seen.shown.size(); ++i)
                EXPECT_EQ(seen.shown[i], art.colourOf(rows[i % rows.size()])) << "frame " << i;

            if (std::string(kind.graphics) == "kitty") {
                std::vector<std::string> ids;
                // Image ids count the frames of the group from 1 and have nothing to do with the
                // rows, so walk uses 1, 2 and 3 for rows 2, 4 and 0.
                for (std::size_t i = 0; i < rows.size(); ++i)
                    ids.push_back(std::to_string(i + 1));
                // The comparison includes the length, so sending a frame a second time when the
                // group loops fails.
                EXPECT_EQ(seen.transmitted, ids) << "each frame sent once, in order";
                for (std::size_t i = 0; i < seen.placed.size(); ++i)
                    EXPECT_EQ(seen.placed[i], ids[i % ids.size()]) << "placement " << i;
                EXPECT_GT(term.output().rfind("\033_Ga=d,d=A\033\\"),
                          term.output().rfind("\033_Ga=p"))
                    << "the images go at the end";
            }
        }
    }
}

TEST(AnimationE2e, AKeyEndsPlayWithoutWaitingForTheNextFrame) {
    if (missingRendererLibrary())
        GTEST_SKIP() << "the renderer library " << missingRendererLibrary() << " is missing";
    const AnimationArt art = animationArt();
    for (const TerminalKind& kind : kTerminals) {
        SCOPED_TRACE(kind.graphics);
        TempDir dir;
        art.write(dir.path());
        // One frame a second: a player that finished the frame's wait before reading the key
        // would take about a second, far more than a busy machine adds.
        PtyTerminal term("pixva-cli", {"play", "ART.RES", "walk", "--fps", "1"}, dir.path(),
                         {{"PIXVA_GRAPHICS", kind.graphics}}, PtyTerminal::kColumns,
                         PtyTerminal::kRows, pixelTerminal());
        ASSERT_TRUE(
            term.waitFor([&] { return FramesSeen(term.output(), kind.graphics).shown.size() >= 1; },
                         kGenerous, std::chrono::milliseconds(0)));
        // The clock is read before the key is sent, so the measured time covers its delivery, the
        // reaction of the player and its exit.
        const auto pressed = Clock::now();
        term.sendKey(Key::Space);
        ASSERT_EQ(term.waitForExit(kGenerous), 0);
        const auto took = Clock::now() - pressed;
        EXPECT_LT(took, std::chrono::milliseconds(600))
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_EQ(FramesSeen(term.output(), kind.graphics).shown.size(), 1u)
            << "no frame after the key";
    }
}

TEST(AnimationE2e, PlayRefusesAGroupThatNamesAMissingImageByItsName) {
    AnimationArt art = animationArt();
    // Only the manifest gains this entry. No picture is added for it, so the group names an image
    // that the resource lacks.
    art.manifest.images.push_back(groupFrame("WALK9.BMP", "walk", 9));
    TempDir dir;
    art.write(dir.path());
    PtyTerminal term("pixva-cli", {"play", "ART.RES", "walk"}, dir.path(),
                     {{"PIXVA_GRAPHICS", "kitty"}}, PtyTerminal::kColumns, PtyTerminal::kRows,
                     pixelTerminal());
    ASSERT_EQ(term.waitForExit(kGenerous), 1);
    EXPECT_NE(term.output().find("WALK9.BMP"), std::string::npos) << term.output();
    // Each kitty graphics command opens with this sequence, so its absence means that the frames
    // which do exist were not sent either.
    EXPECT_EQ(term.output().find("\033_G"), std::string::npos) << "nothing was played";
}

/// pixva on ART.RES in a kitty terminal, on its main screen.
class ScreenAnimation {
  public:
    // The art has to be on disk before the program starts, so the terminal is created in the body
    // and held by a pointer instead of being built in the initializer list.
    explicit ScreenAnimation(const AnimationArt& art) {
        art.write(dir_.path());
        term_ = std::make_unique<PtyTerminal>(
            PtyTerminal::pixvaPath(), std::vector<std::string>{"ART.RES"}, dir_.path(),
            PtyTerminal::Environment{{"PIXVA_GRAPHICS", "kitty"}}, PtyTerminal::kColumns,
            PtyTerminal::kRows, pixelTerminal());
    }
    PtyTerminal& term() { return *term_; }
    bool waitForMainScreen() {
        // Both texts are compared with their padding blanks, so a screen that is only partly
        // redrawn, or has something else over these places, does not count as the main screen.
        return term_->waitFor([&] {
            return term_->text(1, 25, 16) == " Beenden: ALT+X " &&
                   term_->text(65, 2, 15) == "F1 - Hilfe     ";
        });
    }

  private:
    // Members are destroyed in reverse order, so the terminal goes before the folder its program
    // works in. Keep this order.
    TempDir dir_;
    std::unique_ptr<PtyTerminal> term_;
};

TEST(AnimationE2e, AOnARowOfAGroupPlaysItAndAKeyBringsBackTheMainScreen) {
    if (missingRendererLibrary())
        GTEST_SKIP() << "the renderer library " << missingRendererLibrary() << " is missing";
    const AnimationArt art = animationArt();
    ScreenAnimation s(art);
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    // Later checks look only at the output behind this position, which leaves out what drawing the
    // main screen sent.
    const std::size_t start = s.term().output().size();

    s.term().type("a"); // the focus is on WALK2, the last frame of walk
    // Four placements are the three frames of walk and the first one again, so the group has
    // looped by then.
    ASSERT_TRUE(s.term().waitFor(
        [&] { return FramesSeen(s.term().output().substr(start), "kitty").placed.size() >= 4; },
        kGenerous, std::chrono::milliseconds(0)));
    s.term().sendKey(Key::Space);
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    s.term().settle();
    const FramesSeen seen(s.term().output().substr(start), "kitty");
    // Three transmissions against at least four placements: the repeated frame was placed from
    // what the terminal already held.
    EXPECT_EQ(seen.transmitted, (std::vector<std::string>{"1", "2", "3"}));
    for (std::size_t i = 0; i < seen.shown.size(); ++i)
        EXPECT_EQ(seen.shown[i], art.colourOf(std::vector<std::size_t>{2, 4, 0}[i % 3]))
            << "frame " << i;
    EXPECT_EQ(s.term().text(65, 12, 15), "RET- Anzeigen  ");

    // LONE, row 2 of the list, is in no group: a beep and nothing shown.
    const int bells = s.term().bells();
    // The earlier play left kitty commands in the output, so the search for new ones has to start
    // here.
    const std::size_t later = s.term().output().size();
    s.term().sendKey(Key::Down);
    s.term().settle();
    s.term().type("A");
    // The bell shows that the key has been handled. Only after it does finding no picture in the
    // output mean anything.
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().bells() > bells; })) << s.term().dump();
    EXPECT_EQ(s.term().output().find("\033_G", later), std::string::npos);
    s.term().sendKey(Key::AltX);
    EXPECT_EQ(s.term().waitForExit(), 0);
}

TEST(AnimationE2e, AOnAGroupThatNamesAMissingImageSaysItsName) {
    AnimationArt art = animationArt();
    art.manifest.images.push_back(groupFrame("WALK9.BMP", "walk", 9));
    ScreenAnimation s(art);
    ASSERT_TRUE(s.waitForMainScreen()) << s.term().dump();
    const std::size_t start = s.term().output().size();
    s.term().type("a");
    // The wait ends only when the message and the name of the missing image are both on the
    // screen, the name on the row below.
    ASSERT_TRUE(s.term().waitFor([&] {
        return s.term().text(32, 12, 21) == "Animationsbild fehlt:" &&
               s.term().text(36, 13, 9) == "WALK9.BMP";
    })) << s.term().dump();
    EXPECT_EQ(s.term().output().find("\033_G", start), std::string::npos) << "nothing played";
    s.term().sendKey(Key::Space);
    // The message has to be gone before Alt+X is sent, so that the key goes to the main screen and
    // ends the program.
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().text(36, 13, 9) != "WALK9.BMP"; }))
        << s.term().dump();
    s.term().sendKey(Key::AltX);
    EXPECT_EQ(s.term().waitForExit(), 0);
}

} // namespace
} // namespace pixva::test
