// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interactive program's objects over the scripted console, in a fresh current directory,
// with a timer that keeps a picture of the screen at every pause and an image display that
// records its calls.

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "app/main_loop.hpp"
#include "app/start_up.hpp"
#include "platform/directory_search.hpp"
#include "resource/archive.hpp"
#include "resource/bitmap_list.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/scripted_console_device.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/error_reporter.hpp"
#include "ui/mouse_interface.hpp"
#include "ui/text_screen.hpp"
#include "viewer/animation_player.hpp"
#include "viewer/image_display.hpp"

#include <string>
#include <vector>

namespace pixva::test {

/// A pause and what the screen showed when it began.
struct PauseShot {
    std::uint16_t milliseconds;
    CellGrid cells;
    std::string row(int row, int first = 1, int last = kScreenColumns) const;
};

class SnapshotTimer final : public Timer {
  public:
    void sleepMilliseconds(std::uint16_t milliseconds) override;
    std::vector<std::uint16_t> pauses() const;
    const TextConsole* console = nullptr;
    std::vector<PauseShot> shots;
};

/// Counts the polls that would block, so a test can tell an idle loop from a spinning one. When
/// gated, a step of the script arrives only with a blocking poll (also one with a time limit), or
/// after `spinLimit` non-blocking polls in a row (so a spinning loop still comes to an end).
class CountingDevice final : public ScriptedConsoleDevice {
  public:
    bool poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) override;
    int blockingPolls = 0;
    bool gated = false;
    int spinLimit = 200;
    int spinsReleased = 0; // steps handed out only because the limit was reached
    /// What was presented when each batch of keys was handed out.
    std::vector<CellGrid> screenAtKey;

  private:
    int freePolls_ = 0;
};

class RecordingDisplay final : public ImageDisplay {
  public:
    struct Call {
        std::string fileName;
        std::uint32_t offset;
        std::string labelRow12; // columns 65-79 of row 12 while the display runs
    };
    ShowResult showImage(const Archive& archive, const NameRow& row) override;
    const TextConsole* console = nullptr;
    ShowResult result = ShowResult::Shown;
    std::vector<Call> calls;
};

class RecordingAnimations final : public AnimationDisplay {
  public:
    struct Call {
        std::vector<std::size_t> rows;
        int framesPerSecond;
    };
    PlayReport playAnimation(const Archive&, std::span<const std::size_t> rows,
                             int framesPerSecond) override {
        calls.push_back({{rows.begin(), rows.end()}, framesPerSecond});
        return result;
    }
    PlayReport result;
    std::vector<Call> calls;
};

struct AppHarness {
    AppHarness();
    /// Start-up as the program does it, without a command line.
    void startUp(std::vector<std::string> arguments = {});
    /// Runs one command through the dispatcher.
    void run(CommandCode command);
    /// Writes `fixture` as `name` in the current directory and loads it as F3 would.
    void load(const ResourceFixture& fixture, const std::string& name = "TEST.RES");
    std::string row(int row, int first = 1, int last = kScreenColumns) const;
    const Cell& cell(int column, int row) const { return console.cell(column, row); }
    /// The shot of the first pause of this length; fails the test when there is none.
    const PauseShot& shot(std::uint16_t milliseconds) const;
    bool messageShown(std::uint16_t milliseconds, const std::string& text) const;

    TempWorkDir dir;
    CountingDevice device;
    SnapshotTimer timer;
    FakeSpeaker speaker;
    FakeClock clock;
    TextConsole console{device, timer, speaker};
    ErrorReporter errors{console, [](int) { throw std::runtime_error("fatal error"); }};
    DirectorySearch search;
    BitmapList bitmaps{search};
    AppState state;
    TextScreen screen{console, errors, search, clock};
    RecordingDisplay display;
    RecordingAnimations animations;
    FixturePrinter printer;
    MouseInterface mouse{console};
    Dispatcher dispatcher{state, screen, bitmaps, display, animations, printer};
    MainLoop loop{state, console, mouse, dispatcher, clock};
    InteractiveRun program{state, screen, mouse, dispatcher, loop};
};

/// Three images with distinct names, palettes and sizes.
ResourceFixture threeImages();

} // namespace pixva::test
