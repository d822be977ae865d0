// SPDX-License-Identifier: GPL-3.0-or-later
// Showing an image as Enter does: the frame handed to the display, the key wait and the way
// back to the text screen.

#include "platform/video/frame_presenter.hpp"
#include "platform/video/framebuffer.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/scripted_console_device.hpp"
#include "tests/support/temp_dir.hpp"
#include "viewer/image_viewer.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace pixva {
namespace {

using test::patternImage;
using test::ResourceFixture;

/// Records each call and how many scripted keys were still waiting at that moment.
class RecordingPresenter final : public FramePresenter {
  public:
    // Keeps a reference, so the device has to outlive the presenter.
    explicit RecordingPresenter(const test::ScriptedConsoleDevice& device) : device_(device) {}
    // Stores a copy of the frame, so a test can still examine the pixels after the viewer has gone
    // back to text mode. The key count is read during the call, before a later key read can change
    // it.
    void showFrame(const FrameImage& frame) override {
        frames.push_back(frame);
        events.push_back("show");
        keysWaitingAtShow = device_.stepsLeft();
    }
    void clearFrame() override { events.push_back("clear"); }

    std::vector<FrameImage> frames;
    std::vector<std::string> events;
    // Overwritten by each showFrame; it stays 0 if no frame is shown.
    std::size_t keysWaitingAtShow = 0;

  private:
    const test::ScriptedConsoleDevice& device_;
};

class ShowImage : public testing::Test {
  protected:
    // The presenter has no default constructor and needs the device of screen, so screen must stay
    // declared above it.
    ShowImage() : presenter(screen.device) {}

    // Has to run before show, which looks up its row in the engine by the offset of the image's
    // block.
    void write(const ResourceFixture& fixture) {
        fixture.write(path);
        engine.take(fixture, path);
    }
    ShowResult show(ImageViewer& viewer, std::uint32_t offset) {
        return viewer.showImage(engine.archive, engine.rowAt(offset));
    }
    // The framebuffer belongs to the test, which can thus give it its own VideoConfig and look at
    // its mode after the call.
    ImageViewer makeViewer(Framebuffer& framebuffer) {
        return ImageViewer(framebuffer, screen.console, presenter);
    }
    // Holds after a shown image and after a failed draw alike: the text screen is back and its
    // cursor hidden.
    void expectTextModeAfter() {
        EXPECT_TRUE(screen.console.inTextMode());
        EXPECT_EQ(screen.console.cursorShape(), CursorShape::Hidden);
    }

    test::TempDir dir;
    std::string path = dir.file("art.res");
    test::FixtureEngine engine;
    test::ScriptedConsole screen;
    RecordingPresenter presenter;
};

TEST_F(ShowImage, ShowsTheWholeModeFrameThroughThePaletteAndWaitsForOneKey) {
    ResourceFixture fixture;
    fixture.fillDistinctPalettes();
    fixture.palettes[4][0] = 63; // colour 0: bright red, so the border is visible
    fixture.images.push_back(patternImage("TEN", 10, 10, 1));
    fixture.images.back().paletteNumber = 4;
    write(fixture);
    // Puts a letter in cell (1,1), so that the blank found there at the end proves the screen was
    // cleared.
    screen.console.write("text");
    // Two keys, because one could not show that the viewer stops after the first: 0x1C0D ends the
    // wait and 0x3B00 must be left over.
    screen.device.pushKeys({0x1C0D, 0x3B00});
    Framebuffer framebuffer;
    ImageViewer viewer = makeViewer(framebuffer);

    ASSERT_EQ(show(viewer, fixture.offsetOf(0)), ShowResult::Shown);

    ASSERT_EQ(presenter.frames.size(), 1u);
    // The order matters as well as the calls: the frame is cleared once, after it was shown.
    EXPECT_EQ(presenter.events, (std::vector<std::string>{"show", "clear"}));
    EXPECT_EQ(presenter.keysWaitingAtShow, 2u) << "the frame is shown before the key is read";
    ASSERT_TRUE(screen.console.keyAvailable()) << "exactly one key is taken";
    EXPECT_EQ(screen.console.readKey(), 0x3B00);
    const FrameImage& frame = presenter.frames[0];
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    const auto& palette = fixture.palettes[4];
    const auto pixels = fixture.pixelsOf(0);
    // The frame covers the whole mode, not just the image. Outside the 10x10 corner the index is
    // 0, so the border takes colour 0 of the image's palette. Each index picks three palette
    // bytes, which are widened from six bits to eight.
    for (std::size_t y = 0; y < 200; ++y)
        for (std::size_t x = 0; x < 320; ++x) {
            const std::size_t index = (x < 10 && y < 10) ? pixels[y * 10 + x] : 0;
            for (std::size_t c = 0; c < 3; ++c) {
                const std::uint8_t six = palette[3 * index + c];
                ASSERT_EQ(frame.rgb[(y * 320 + x) * 3 + c], widenSixBit(six))
                    << x << "," << y << " channel " << c;
            }
        }
    // The bottom right pixel, (319,199), lies outside the image, so its red part comes from colour
    // 0, set to 63 above.
    EXPECT_EQ(frame.rgb[(199 * 320 + 319) * 3], 255) << "6-bit 63 becomes 255";
    expectTextModeAfter();
    EXPECT_FALSE(framebuffer.graphicsMode());
    EXPECT_EQ(screen.console.cell(1, 1).character, ' ') << "the text screen was cleared";
    EXPECT_GE(screen.device.invalidations, 1) << "the terminal is redrawn from scratch";
}

TEST_F(ShowImage, EmptyRowLeavesTheScreenAlone) {
    screen.console.write("keep");
    Framebuffer framebuffer;
    ImageViewer viewer = makeViewer(framebuffer);

    // A default NameRow has no image block. The viewer returns before it touches the display or
    // the console, unlike the failures below, which end with the text mode set up again.
    EXPECT_EQ(viewer.showImage(engine.archive, NameRow{}), ShowResult::EmptyRow);

    EXPECT_TRUE(presenter.events.empty());
    EXPECT_TRUE(screen.console.inTextMode());
    EXPECT_EQ(screen.console.cell(1, 1).character, 'k') << "the screen is left alone";
    EXPECT_EQ(screen.device.invalidations, 0);
    EXPECT_FALSE(framebuffer.graphicsMode());
}

TEST_F(ShowImage, DeletedResourceFailsBackInTextMode) {
    ResourceFixture fixture;
    fixture.images.push_back(patternImage("GONE", 4, 4));
    write(fixture);
    // Removed after the engine has taken the fixture, so the row is still known and the failure
    // comes from opening the file.
    std::remove(path.c_str());
    // Queued as a probe: if the viewer waited for a key after the failure, it would take this one
    // and stepsLeft would drop to 0.
    screen.device.pushKey(0x1C0D);
    Framebuffer framebuffer;
    ImageViewer viewer = makeViewer(framebuffer);

    EXPECT_EQ(viewer.showImage(engine.archive, engine.archive.rows[0]), ShowResult::CannotOpen);

    EXPECT_TRUE(presenter.frames.empty());
    EXPECT_EQ(screen.device.stepsLeft(), 1u) << "no key is waited for";
    expectTextModeAfter();
}

TEST_F(ShowImage, VesaImageWithoutVbeFails) {
    ResourceFixture fixture;
    fixture.hiRes = 1;
    // Too large for mode 13h, so it cannot be shown without VBE.
    fixture.images.push_back(patternImage("BIG", 640, 480));
    write(fixture);
    screen.device.pushKey(0x1C0D);
    VideoConfig config;
    config.vbePresent = false;
    Framebuffer framebuffer(config);
    ImageViewer viewer = makeViewer(framebuffer);

    EXPECT_EQ(show(viewer, fixture.offsetOf(0)), ShowResult::NoMode);

    EXPECT_TRUE(presenter.frames.empty());
    // The queued key is still there, so a missing mode does not lead to a key wait either.
    EXPECT_EQ(screen.device.stepsLeft(), 1u);
    expectTextModeAfter();
}

TEST_F(ShowImage, LargestImageShowsTheWholeFrameOfMode105h) {
    ResourceFixture fixture;
    fixture.hiRes = 1;
    // Fills the largest mode exactly, with no border, so image and frame share one row length.
    fixture.images.push_back(patternImage("HUGE", 1024, 768, 3));
    write(fixture);
    screen.device.pushKey(' ');
    Framebuffer framebuffer;
    ImageViewer viewer = makeViewer(framebuffer);

    ASSERT_EQ(show(viewer, fixture.offsetOf(0)), ShowResult::Shown);

    ASSERT_EQ(presenter.frames.size(), 1u);
    const FrameImage& frame = presenter.frames[0];
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);
    const auto& palette = fixture.palettes[0];
    const auto pixels = fixture.pixelsOf(0);
    // As the rows are equally long, one index serves both: pixel 1025 is (1,1) and its colour
    // starts at rgb[3075]. The modulo and the division turn the index back into a position for the
    // message.
    for (std::size_t at = 0; at < pixels.size(); ++at)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(frame.rgb[at * 3 + c], widenSixBit(palette[3 * pixels[at] + c]))
                << "pixel " << at % 1024 << "," << at / 1024;
}

} // namespace
} // namespace pixva
