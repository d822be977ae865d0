// SPDX-License-Identifier: GPL-3.0-or-later
// Playing an animation group: every frame drawn before the first is shown, the frames in turn
// at the frame rate with the keys polled until the next is due, and a key or a click ending it.

#include "platform/video/frame_presenter.hpp"
#include "platform/video/framebuffer.hpp"
#include "resource/animation_group.hpp"
#include "tests/support/animation_fixture.hpp"
#include "tests/support/scripted_console_device.hpp"
#include "tests/support/temp_dir.hpp"
#include "viewer/animation_player.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace pixva {
namespace {

using test::AnimationArt;

/// A poll with a time limit lets that time pass on the clock unless input is waiting.
class TimedDevice final : public test::ScriptedConsoleDevice {
  public:
    explicit TimedDevice(test::FakeClock& clock) : clock_(clock) {}
    bool poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) override {
        if (timeoutMs > 0) {
            waits.push_back(timeoutMs);
            if (scriptEmpty())
                clock_.now += static_cast<std::uint64_t>(timeoutMs);
        }
        return ScriptedConsoleDevice::poll(timeoutMs, keys, mouse);
    }
    std::vector<int> waits;

  private:
    test::FakeClock& clock_;
};

class RecordingPresenter final : public FramePresenter {
  public:
    explicit RecordingPresenter(test::FakeClock& clock) : clock_(clock) {}
    void showFrame(const FrameImage&) override { events.push_back("single"); }
    void showAnimationFrame(std::size_t index, const FrameImage& frame) override {
        indices.push_back(index);
        times.push_back(clock_.now);
        frames.push_back(frame);
        events.push_back("frame");
        if (onShow)
            onShow(indices.size());
    }
    void clearFrame() override { events.push_back("clear"); }
    void reset() {
        indices.clear();
        times.clear();
        frames.clear();
        events.clear();
        onShow = {};
    }

    std::vector<std::size_t> indices;
    std::vector<std::uint64_t> times;
    std::vector<FrameImage> frames;
    std::vector<std::string> events;
    std::function<void(std::size_t shown)> onShow;

  private:
    test::FakeClock& clock_;
};

class PlayAnimation : public testing::Test {
  protected:
    PlayAnimation() {
        LoadReport loaded = loadArchive(art.write(dir.path()));
        EXPECT_EQ(loaded.fault, LoadFault::None);
        archive = std::move(loaded.archive);
    }
    std::vector<std::size_t> rowsOf(const std::string& group) {
        const AnimationFind found = findAnimation(archive, group);
        EXPECT_EQ(found.fault, AnimationFault::None) << group;
        return found.group.rows;
    }
    /// A key once `count` frames have been shown.
    void keyAfter(std::size_t count) {
        presenter.onShow = [this, count](std::size_t shown) {
            if (shown == count)
                device.pushKey(0x1E61);
        };
    }

    test::TempDir dir;
    AnimationArt art = test::animationArt();
    Archive archive;
    test::FakeClock clock;
    TimedDevice device{clock};
    test::FakeTimer timer;
    test::FakeSpeaker speaker;
    TextConsole console{device, timer, speaker};
    RecordingPresenter presenter{clock};
    Framebuffer framebuffer;
    AnimationPlayer player{framebuffer, console, presenter, clock};
};

TEST_F(PlayAnimation, FramesLoopInGroupOrderAtTheirRateUntilAKey) {
    struct Case {
        std::string group;
        int framesPerSecond;
        std::uint64_t period;
        std::size_t shownBeforeKey;
    };
    const Case cases[] = {
        {"walk", 8, 125, 7},  {"blink", 8, 125, 5}, {"walk", 4, 250, 4},
        {"blink", 60, 16, 3}, {"walk", 0, 1000, 2}, // below the range: one a second
        {"walk", 500, 16, 2},                       // above it: the fastest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group + " at " + std::to_string(c.framesPerSecond));
        presenter.reset();
        device.waits.clear();
        keyAfter(c.shownBeforeKey);
        const std::vector<std::size_t> rows = rowsOf(c.group);
        const std::uint64_t start = clock.now;

        const PlayReport played = player.playAnimation(archive, rows, c.framesPerSecond);

        EXPECT_EQ(played.result, ShowResult::Shown);
        ASSERT_EQ(presenter.indices.size(), c.shownBeforeKey) << "no frame after the key";
        for (std::size_t shown = 0; shown < presenter.indices.size(); ++shown) {
            const std::size_t index = shown % rows.size();
            EXPECT_EQ(presenter.indices[shown], index);
            EXPECT_EQ(presenter.times[shown], start + shown * c.period) << "frame " << shown;
            const FrameImage& frame = presenter.frames[shown];
            ASSERT_FALSE(frame.empty());
            const auto colour = art.colourOf(rows[index]);
            EXPECT_TRUE(std::equal(colour.begin(), colour.end(), frame.rgb.begin()))
                << "frame " << shown << " shows row " << rows[index];
        }
        // Each turn is one wait for the rest of it: no loop spins on the clock. The last one
        // ends at once with the key that came with its frame.
        EXPECT_EQ(device.waits, std::vector<int>(c.shownBeforeKey, static_cast<int>(c.period)));
        EXPECT_EQ(presenter.events.back(), "clear");
        EXPECT_FALSE(console.keyAvailable()) << "the key that ends the play is taken";
        EXPECT_TRUE(console.inTextMode());
        EXPECT_EQ(console.cursorShape(), CursorShape::Hidden);
        EXPECT_FALSE(framebuffer.graphicsMode());
    }
}

// The next frame follows a late one at once, and the beat goes on from there: the lost time is
// not made up by frames in a rush.
TEST_F(PlayAnimation, AFrameLateForItsTurnMovesTheBeat) {
    const std::uint64_t start = clock.now;
    presenter.onShow = [&](std::size_t shown) {
        if (shown == 2)
            clock.now += 400; // the terminal took long for this one
        if (shown == 4)
            device.pushKey(0x1E61);
    };
    player.playAnimation(archive, rowsOf("walk"), 8);
    ASSERT_EQ(presenter.times.size(), 4u);
    EXPECT_EQ(presenter.times,
              (std::vector<std::uint64_t>{start, start + 125, start + 525, start + 650}));
}

TEST_F(PlayAnimation, FramesPastTheMemoryKeptAreDrawnAgainAtTheirTurn) {
    // Room for one mode 13h frame: the first is kept, the others are read again each time.
    AnimationPlayer small(framebuffer, console, presenter, clock, 320 * 200 * 3);
    keyAfter(7);
    const std::vector<std::size_t> rows = rowsOf("walk");
    EXPECT_EQ(small.playAnimation(archive, rows, 8).result, ShowResult::Shown);
    ASSERT_EQ(presenter.frames.size(), 7u);
    for (std::size_t shown = 0; shown < 7; ++shown) {
        const auto colour = art.colourOf(rows[shown % 3]);
        EXPECT_TRUE(std::equal(colour.begin(), colour.end(), presenter.frames[shown].rgb.begin()))
            << "frame " << shown;
    }

    // A frame drawn again from a resource gone meanwhile ends the play with the reason.
    presenter.reset();
    presenter.onShow = [&](std::size_t shown) {
        if (shown == 4)
            std::remove(archive.path.c_str());
    };
    const PlayReport played = small.playAnimation(archive, rows, 8);
    EXPECT_EQ(played.result, ShowResult::CannotOpen);
    EXPECT_EQ(played.row, rows[1]) << "the first frame not kept after the removal";
    EXPECT_EQ(presenter.indices.size(), 4u);
    EXPECT_EQ(presenter.events.back(), "clear");
    EXPECT_TRUE(console.inTextMode());
}

TEST_F(PlayAnimation, APressEndsThePlayAsAKeyDoesAndIsNoClickAfterwards) {
    presenter.onShow = [&](std::size_t shown) {
        if (shown == 3)
            device.pushMouseAt(10, 10, 1); // held on after the play
    };
    EXPECT_EQ(player.playAnimation(archive, rowsOf("walk"), 8).result, ShowResult::Shown);
    EXPECT_EQ(presenter.indices.size(), 3u);
    EXPECT_EQ(presenter.events.back(), "clear");
    (void)console.mouse();
    EXPECT_EQ(console.takeMouseButtons(), 0) << "the list below must not take it as a click";
}

TEST_F(PlayAnimation, AFrameThatCannotBeDrawnStopsThePlayBeforeAnythingIsShown) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::size_t>&)> change;
        ShowResult result;
        std::size_t row;
    };
    const Case cases[] = {
        {"a row without an image block",
         [&](std::vector<std::size_t>& rows) { archive.rows[rows[1]].offset = 0; },
         ShowResult::EmptyRow, 4},
        {"a row past the directory",
         [&](std::vector<std::size_t>& rows) { rows.push_back(kDirectoryRows); },
         ShowResult::EmptyRow, kDirectoryRows},
        {"the resource gone", [&](std::vector<std::size_t>&) { std::remove(archive.path.c_str()); },
         ShowResult::CannotOpen, 2},
    };
    for (const Case& c : cases) {
        LoadReport loaded = loadArchive(art.write(dir.path()));
        archive = std::move(loaded.archive);
        presenter.reset();
        std::vector<std::size_t> rows = rowsOf("walk");
        c.change(rows);
        device.pushKey(0x1E61); // would end a play at once; it must stay unread
        const PlayReport played = player.playAnimation(archive, rows, 8);
        EXPECT_EQ(played.result, c.result) << c.what;
        EXPECT_EQ(played.row, c.row) << c.what;
        EXPECT_TRUE(presenter.indices.empty()) << c.what;
        EXPECT_TRUE(console.inTextMode()) << c.what;
        EXPECT_FALSE(framebuffer.graphicsMode()) << c.what;
        EXPECT_TRUE(console.keyAvailable()) << c.what << ": no key is waited for";
        (void)console.readKey();
    }
}

TEST_F(PlayAnimation, ADamagedFrameIsNamedByItsRow) {
    art.resource.images[4].rowPadding = 4; // WALK1: a block no reader may use
    LoadReport loaded = loadArchive(art.write(dir.path()));
    archive = std::move(loaded.archive);
    const PlayReport played = player.playAnimation(archive, rowsOf("walk"), 8);
    EXPECT_EQ(played.result, ShowResult::Unreadable);
    EXPECT_EQ(played.row, 4u);
    EXPECT_TRUE(presenter.indices.empty());
}

} // namespace
} // namespace pixva
