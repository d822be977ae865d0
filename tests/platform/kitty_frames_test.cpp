// SPDX-License-Identifier: GPL-3.0-or-later
// Animation frames on a terminal: kitty gets each frame once under its own image id and then
// only places it; the pixels sent are the frame scaled as a single picture; sixel and symbols
// draw every frame as it is shown.

#include "platform/video/frame_renderer.hpp"
#include "platform/video/kitty_frames.hpp"
#include "platform/video/terminal_frame_presenter.hpp"
#include "tests/support/kitty_commands.hpp"
#include "tests/support/kitty_image.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <pty.h>
#include <regex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pixva {
namespace {

using test::fromBase64;
using test::inflated;
using test::KittyCommand;
using test::kittyCommands;

// Follows animation frames from pixels to the escape sequences written for a terminal. The first
// two tests take the strings of kittyTransmitFrame and kittyPlaceFrame apart and compare them with
// what layoutFrame says; the others let a TerminalFramePresenter write to a file wrapped by Output
// or to a pseudo-terminal, and read it back after each frame. With kitty, the commands expected
// depend on the calls before: which frames were sent, which one is on show and whether the window
// has changed size or clearFrame was called since.
FrameImage solidFrame(std::uint16_t width, std::uint16_t height, std::array<std::uint8_t, 3> rgb) {
    FrameImage frame;
    frame.width = width;
    frame.height = height;
    for (int i = 0; i < width * height; ++i)
        frame.rgb.insert(frame.rgb.end(), rgb.begin(), rgb.end());
    return frame;
}

/// What a presenter writes to its descriptor, kept in a file.
class Output {
  public:
    // Opened for reading too, since take reads back through the descriptor the presenter writes
    // to. dir_ is declared before fd_, so the directory exists before the file is opened and goes
    // after it is closed.
    Output() : fd_(::open(dir_.file("out").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600)) {}
    ~Output() { ::close(fd_); }
    int fd() const { return fd_; }
    /// Everything written since the last call.
    std::string take() {
        std::string all;
        char buffer[65536];
        ::lseek(fd_, 0, SEEK_SET);
        // Reading to the end also puts the shared file offset back there, so the presenter's next
        // write is appended rather than laid over old output.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            all.append(buffer, static_cast<std::size_t>(got));
        // The file is read whole and the part already handed out is cut off: after 100 bytes and
        // then 30 more, read_ is 100 and the second call returns the last 30.
        const std::string fresh = all.substr(read_);
        read_ = all.size();
        return fresh;
    }

  private:
    test::TempDir dir_;
    int fd_;
    std::size_t read_ = 0;
};

TEST(KittyFrames, ATransmittedFrameIsTheFrameScaledAsASinglePictureIs) {
    // 80 x 25 cells of 8 x 16 pixels; the last row stays free: 640 x 384.
    const TerminalArea area{80, 25, 640, 400};
    for (const auto& [width, height] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
             {4, 4}, {320, 200}, {7, 3}, {1000, 10}}) {
        const FrameImage frame = solidFrame(width, height, {200, 10, 30});
        const FrameLayout layout = layoutFrame(width, height, TerminalGraphics::Kitty, area);
        const auto commands = kittyCommands(kittyTransmitFrame(frame, area, 7));
        ASSERT_EQ(commands.size(), 1u) << width << "x" << height;
        const KittyCommand& sent = commands.front();
        // a=t stores the image without showing it; placing is a command of its own. at() throws
        // for a missing key, which fails the test as well.
        EXPECT_EQ(sent.keys.at("a"), "t");
        EXPECT_EQ(sent.keys.at("i"), "7");
        EXPECT_EQ(sent.keys.at("m"), "0") << "the last chunk ends the transmission";
        ASSERT_EQ(sent.keys.at("s"), std::to_string(layout.width));
        ASSERT_EQ(sent.keys.at("v"), std::to_string(layout.height));
        ASSERT_EQ(sent.keys.at("f"), "100") << "one colour: an indexed PNG";
        const auto shown = test::decodeKittyImage(kittyTransmitFrame(frame, area, 7));
        ASSERT_TRUE(shown) << width << "x" << height;
        ASSERT_EQ(shown->image.width, layout.width);
        ASSERT_EQ(shown->image.height, layout.height);
        const std::vector<std::uint8_t>& pixels = shown->image.rgb;
        // With one colour going in, a blended edge or a wrong channel order shows up at whatever
        // scale the layout chose.
        for (std::size_t i = 0; i < pixels.size(); i += 3)
            ASSERT_EQ((std::array{pixels[i], pixels[i + 1], pixels[i + 2]}),
                      (std::array<std::uint8_t, 3>{200, 10, 30}))
                << width << "x" << height << " pixel " << i / 3;

        // Placed where the picture's top left corner falls: its cell, and the pixels into it.
        const auto placed = kittyCommands(kittyPlaceFrame(frame, area, 7));
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].keys.at("a"), "p");
        EXPECT_EQ(placed[0].keys.at("i"), "7");
        EXPECT_EQ(placed[0].keys.at("C"), "1") << "the cursor stays: nothing scrolls";
        // X and Y are the pixels left over inside the cell: a left edge at 130 falls in the cell
        // that begins at 130 / 8 * 8 = 128, so X would be 2.
        EXPECT_EQ(std::stoi(placed[0].keys.at("X")) + layout.left / 8 * 8, layout.left);
        EXPECT_EQ(std::stoi(placed[0].keys.at("Y")) + layout.top / 16 * 16, layout.top);
        // Cursor positions count from 1, row before column: a left edge at 130 is column 130 / 8 +
        // 1 = 17.
        const std::string cursor = "\033[" + std::to_string(layout.top / 16 + 1) + ";" +
                                   std::to_string(layout.left / 8 + 1) + "H";
        // rfind with position 0 can match at the start alone, so the cursor move must come before
        // the placing command.
        EXPECT_EQ(kittyPlaceFrame(frame, area, 7).rfind(cursor, 0), 0u) << width << "x" << height;
    }
}

TEST(KittyFrames, ALargeFrameGoesInChunksThatOnlyTheFirstNames) {
    const TerminalArea area{200, 60, 2000, 1200};
    FrameImage noise = solidFrame(320, 200, {0, 0, 0});
    std::uint32_t seed = 1;
    for (std::uint8_t& byte : noise.rgb) { // a pattern zlib cannot fold away
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // few steps. The seed is fixed, so each run gets the same picture: the first step gives
        // 1103527590 and the byte 198.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    const std::string out = kittyTransmitFrame(noise, area, 3);
    std::size_t chunks = 0;
    for (std::size_t at = out.find("\033_G"); at != std::string::npos;
         at = out.find("\033_G", at + 1)) {
        const std::size_t end = out.find("\033\\", at);
        // Skips the three bytes ESC _ G and stops before the closing ESC and backslash, leaving
        // keys, semicolon and base64.
        const std::string body = out.substr(at + 3, end - at - 3);
        EXPECT_LE(body.size() - body.find(';') - 1, 4096u) << "chunk " << chunks;
        if (chunks > 0) {
            EXPECT_TRUE(body.starts_with("m=") || body.starts_with("q=2,m="))
                << "chunk " << chunks << " repeats no key but the quiet one";
        }
        ++chunks;
    }
    // More than two, so that there is a chunk that is neither first nor last.
    EXPECT_GT(chunks, 2u);
    const auto commands = kittyCommands(out);
    // kittyCommands joins the chunks into one command, whose payload is the whole base64 text.
    ASSERT_EQ(commands.size(), 1u);
    const FrameLayout layout = layoutFrame(320, 200, TerminalGraphics::Kitty, area);
    const auto pixels = inflated(fromBase64(commands[0].payload),
                                 std::size_t(layout.width) * std::size_t(layout.height) * 3);
    // 59 rows of 20 pixels: scaled by five.
    ASSERT_EQ(layout.width, 320 * 5);
    // 4,4 is the last pixel of the first 5 x 5 block and 5,0 the first of the next; 1599,999 maps
    // to the frame's last pixel, 319,199.
    for (const auto& [x, y] : {std::pair{0, 0}, {4, 4}, {5, 0}, {1599, 999}, {700, 333}})
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(
                pixels[(std::size_t(y) * 1600 + std::size_t(x)) * 3 + std::size_t(c)],
                noise.rgb[(std::size_t(y / 5) * 320 + std::size_t(x / 5)) * 3 + std::size_t(c)])
                << x << "," << y;
}

TEST(KittyFrames, ThePresenterSendsEachFrameOnceAndThenOnlyPlacesIt) {
    Output output;
    TerminalFramePresenter presenter(output.fd(), TerminalGraphics::Kitty);
    const std::array<FrameImage, 3> frames{solidFrame(4, 4, {255, 0, 0}),
                                           solidFrame(4, 4, {0, 255, 0}),
                                           solidFrame(8, 2, {0, 0, 255})};
    struct Shown {
        std::size_t index;
        std::vector<std::string> commands; // action and image id of each kitty command
    };
    // Lowercase d=i takes the placements only; the data stays for the next loop.
    const Shown expected[] = {
        {0, {"d:", "t:1", "p:1"}},
        {1, {"t:2", "p:2", "d:1"}},
        {2, {"t:3", "p:3", "d:2"}},
        {0, {"p:1", "d:3"}},
        {1, {"p:2", "d:1"}},
        {2, {"p:3", "d:2"}},
        {2, {"p:3"}},
    };
    // Image ids are the frame index plus 1. The new frame is placed before the old placement is
    // deleted, so a picture stays up throughout. Showing frame 2 twice deletes nothing, as
    // deleting by its id would take away the picture just placed.
    for (const Shown& shown : expected) {
        presenter.showAnimationFrame(shown.index, frames[shown.index]);
        std::vector<std::string> seen;
        for (const KittyCommand& command : kittyCommands(output.take())) {
            const std::string action = command.keys.at("a");
            // Deleting everything names no image, so i may be missing, and at() alone would throw.
            seen.push_back(action + ":" + (command.keys.count("i") ? command.keys.at("i") : ""));
            if (action == "d") {
                EXPECT_EQ(command.keys.at("d"), command.keys.count("i") ? "i" : "A");
            }
        }
        EXPECT_EQ(seen, shown.commands) << "frame " << shown.index;
    }
    presenter.clearFrame();
    const auto cleared = kittyCommands(output.take());
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].keys.at("d"), "A") << "the images and their data go at the end";

    // A new play starts afresh: the terminal holds nothing any more.
    presenter.showAnimationFrame(0, frames[0]);
    std::vector<std::string> seen;
    for (const KittyCommand& command : kittyCommands(output.take()))
        seen.push_back(command.keys.at("a"));
    EXPECT_EQ(seen, (std::vector<std::string>{"d", "t", "p"}));
    presenter.clearFrame();
}

TEST(KittyFrames, AWindowOfAnotherSizeGetsEveryFrameAnew) {
    int master = -1;
    int slave = -1;
    // winsize takes rows before columns, then width and height in pixels: cells of 8 x 16 here.
    winsize size{25, 80, 640, 400};
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    std::vector<std::string> seen;
    // Read after each frame: the pseudo-terminal holds only so much.
    const auto take = [&] {
        std::string out;
        char buffer[65536];
        // The master is non-blocking, so an emptied pseudo-terminal gives -1 and ends the loop
        // instead of hanging the test.
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(got));
        for (const KittyCommand& command : kittyCommands(out))
            seen.push_back(command.keys.at("a") +
                           (command.keys.count("i") ? ":" + command.keys.at("i") : ""));
    };
    {
        // The inner block ends the presenter's life before its descriptor is closed.
        TerminalFramePresenter presenter(slave, TerminalGraphics::Kitty);
        const std::array<FrameImage, 2> frames{solidFrame(4, 4, {255, 0, 0}),
                                               solidFrame(4, 4, {0, 255, 0})};
        for (const std::size_t index : {0u, 1u}) {
            presenter.showAnimationFrame(index, frames[index]);
            take();
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"d", "t:1", "p:1", "t:2", "p:2", "d:1"}));

        seen.clear();
        size = {30, 100, 1000, 600};
        // Nothing tells the presenter of the change: it has to find the new size itself when the
        // next frame is shown.
        ASSERT_EQ(::ioctl(slave, TIOCSWINSZ, &size), 0);
        // Index 0 comes twice: the second time p:1 without t:1 shows that data sent after the
        // change is held and reused.
        for (const std::size_t index : {0u, 1u, 0u}) {
            presenter.showAnimationFrame(index, frames[index]);
            take();
        }
        // Scaled for the old window the held frames would be the wrong size.
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"d", "t:1", "p:1", "t:2", "p:2", "d:1", "p:1", "d:2"}));
        presenter.clearFrame();
        take();
    }
    ::close(slave);
    ::close(master);
}

TEST(KittyFrames, SixelAndSymbolsDrawEveryFrameAsItIsShown) {
    for (const TerminalGraphics graphics :
         {TerminalGraphics::Sixel, TerminalGraphics::SymbolsTrueColor}) {
        if (graphics != TerminalGraphics::Sixel && missingRendererLibrary())
            continue; // the symbols need the renderer library
        Output output;
        TerminalFramePresenter presenter(output.fd(), graphics);
        const std::array<FrameImage, 2> frames{solidFrame(4, 4, {255, 0, 0}),
                                               solidFrame(4, 4, {0, 0, 255})};
        // The area is asked of the descriptor the presenter writes to, so that renderFrame works
        // to the same size and the output can be compared byte for byte.
        const TerminalArea area = queryTerminalArea(output.fd());
        // The second round of 0 and 1 must give the full picture again, not a shorter command as
        // with kitty.
        for (const std::size_t index : {0u, 1u, 0u, 1u}) {
            presenter.showAnimationFrame(index, frames[index]);
            EXPECT_EQ(output.take(), renderFrame(frames[index], graphics, area))
                << "frame " << index;
        }
        presenter.clearFrame();
        EXPECT_EQ(output.take(), clearFrameSequence(graphics));
    }
}

} // namespace
} // namespace pixva
