// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks as the main loop samples them (column, row, buttons once a pass): a press counts once
// even when its release came before the sample, at the press's position.
#include "platform/pc_keys.hpp"
#include "platform/terminal/terminal_device.hpp"
#include "platform/text_console.hpp"
#include "ui/mouse_interface.hpp"

#include "tests/support/scripted_console_device.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace pixva::test {
namespace {

// The defaulted comparison covers all three fields, so an expected {70, 2, 1} checks the place and
// the button bits in one step.
struct Sample {
    int column = 0;
    int row = 0;
    int buttons = 0;
    bool operator==(const Sample&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and prints {70,2,1} for a failed
// comparison instead of the raw bytes.
std::ostream& operator<<(std::ostream& out, const Sample& s) {
    return out << "{" << s.column << "," << s.row << "," << s.buttons << "}";
}

/// One pass of the main loop's mouse queries, in its order.
Sample sample(MouseInterface& mouse) {
    // Separate statements fix the order: column first, buttons last. The three answers must
    // describe the same click although each is a call of its own, so a release already waiting may
    // not show up between the column and the buttons.
    Sample s;
    s.column = mouse.mouseColumn();
    s.row = mouse.mouseRow();
    s.buttons = mouse.mouseButtons();
    return s;
}

// Builds one mouse report in the SGR form, where the final letter alone tells press (M) from
// release (m): sgr(0, 70, 2, true) gives ESC [ < 0;70;2M.
std::string sgr(int button, int column, int row, bool press) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
           std::to_string(row) + (press ? "M" : "m");
}

/// A console on a real terminal device whose input is a pipe the test writes to.
class PipedConsole {
  public:
    // The read end is made non-blocking, so that polling an empty pipe returns at once instead of
    // hanging the test. The objects are built from the bottom up, each on a reference to the one
    // before, and the mouse is reset before any bytes arrive.
    PipedConsole() {
        if (::pipe(fds_) != 0)
            throw std::runtime_error("pipe failed");
        ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
        // What the device writes goes nowhere, so it does not disturb the terminal the tests run
        // in.
        sink_ = ::open("/dev/null", O_WRONLY);
        device_ = std::make_unique<TerminalDevice>(fds_[0], sink_, TerminalDescription{});
        console_ = std::make_unique<TextConsole>(*device_, timer_, speaker_);
        mouse_ = std::make_unique<MouseInterface>(*console_);
        mouse_->resetMouse();
    }
    // Members are destroyed only after this body has run, so the explicit resets let the objects
    // go, in reverse order of building, while their descriptors are still open.
    ~PipedConsole() {
        mouse_.reset();
        console_.reset();
        device_.reset();
        ::close(fds_[0]);
        ::close(fds_[1]);
        ::close(sink_);
    }
    /// Bytes arriving from the terminal, in one read.
    void arrive(const std::string& bytes) {
        // The strings here are short enough for the pipe to take them whole. A failed assertion
        // leaves only this helper; the calling test goes on.
        ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    TerminalDevice& device() { return *device_; }
    TextConsole& console() { return *console_; }
    MouseInterface& mouse() { return *mouse_; }

  private:
    int fds_[2] = {-1, -1};
    int sink_ = -1;
    FakeTimer timer_;
    FakeSpeaker speaker_;
    std::unique_ptr<TerminalDevice> device_;
    std::unique_ptr<TextConsole> console_;
    std::unique_ptr<MouseInterface> mouse_;
};

TEST(MouseClickTest, ReportsArrivingInOneReadAreSampledPassByPass) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<Sample> passes;
    };
    // The inner lists hold the expected samples, one for each pass. With two clicks the second
    // pass already shows the second press: the release between them gets no pass of its own, so
    // four reports make three samples. For two clicks on one place the buttons therefore read 1,
    // 1, 0, just as a longer hold would.
    const Case cases[] = {
        {"press and release together: held once, then free",
         sgr(0, 70, 2, true) + sgr(0, 70, 2, false),
         {{70, 2, 1}, {70, 2, 0}, {70, 2, 0}}},
        {"released elsewhere: the click stands where it was pressed",
         sgr(0, 70, 2, true) + sgr(0, 10, 20, false),
         {{70, 2, 1}, {10, 20, 0}}},
        {"right button: its own bit",
         sgr(2, 30, 5, true) + sgr(2, 30, 5, false),
         {{30, 5, 2}, {30, 5, 0}}},
        {"a held button stays held pass after pass",
         sgr(0, 66, 16, true),
         {{66, 16, 1}, {66, 16, 1}, {66, 16, 1}}},
        {"a wheel step is no click", "\x1b[<64;40;10M", {{40, 10, 0}}},
        {"two clicks: each sampled in a pass of its own, at its place",
         sgr(0, 70, 2, true) + sgr(0, 70, 2, false) + sgr(0, 66, 16, true) + sgr(0, 66, 16, false),
         {{70, 2, 1}, {66, 16, 1}, {66, 16, 0}}},
        {"one place clicked twice: held in two passes",
         sgr(0, 66, 16, true) + sgr(0, 66, 16, false) + sgr(0, 66, 16, true) +
             sgr(0, 66, 16, false),
         {{66, 16, 1}, {66, 16, 1}, {66, 16, 0}}},
        {"a release then a press: the press is no button still held",
         sgr(0, 66, 16, false) + sgr(0, 66, 15, true) + sgr(0, 66, 15, false),
         {{66, 15, 1}, {66, 15, 0}}},
    };
    for (const Case& c : cases) {
        // A new console for each case: one of them ends with its button still held, which would
        // otherwise show in the next.
        PipedConsole piped;
        piped.arrive(c.bytes);
        for (std::size_t pass = 0; pass < c.passes.size(); ++pass)
            EXPECT_EQ(sample(piped.mouse()), c.passes[pass]) << c.what << ", pass " << pass;
    }
}

TEST(MouseClickTest, ThePressWaitsForTheNextPollWithWhatCameAfterIt) {
    PipedConsole piped;
    std::deque<std::uint16_t> keys;
    MouseState mouse;
    // All three inputs arrive in one write, but the first poll must stop at the press. The release
    // and the x stay behind it in order, so the key cannot overtake the click.
    piped.arrive(sgr(0, 12, 4, true) + sgr(0, 12, 4, false) + "x");
    ASSERT_TRUE(piped.device().poll(0, keys, mouse));
    EXPECT_EQ(mouse.buttons, 1);
    EXPECT_EQ(mouse.column, 12);
    EXPECT_EQ(mouse.row, 4);
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(piped.device().poll(0, keys, mouse)) << "nothing new to read, yet input waits";
    EXPECT_EQ(mouse.buttons, 0);
    EXPECT_EQ(keys, std::deque<std::uint16_t>{keys::characterKey('x')});
    // The second poll has used up what was kept, so this one reports that nothing happened.
    EXPECT_FALSE(piped.device().poll(0, keys, mouse));
}

TEST(MouseClickTest, AClickArrivingBeforeTheFirstIsSampledWaitsItsTurn) {
    // The second click comes while the queries of the pass before the first one's sample run.
    PipedConsole piped;
    piped.arrive(sgr(0, 70, 2, true) + sgr(0, 70, 2, false));
    EXPECT_FALSE(piped.console().keyAvailable());
    piped.arrive(sgr(0, 66, 16, true) + sgr(0, 66, 16, false));
    // Four calls now stand against four reports. Each call answers false, since a mouse report is
    // no key, yet taking the reports in must not use up the clicks.
    EXPECT_FALSE(piped.console().keyAvailable());
    EXPECT_FALSE(piped.console().keyAvailable());
    EXPECT_FALSE(piped.console().keyAvailable());
    EXPECT_EQ(sample(piped.mouse()), (Sample{70, 2, 1}));
    EXPECT_EQ(sample(piped.mouse()), (Sample{66, 16, 1}));
    EXPECT_EQ(sample(piped.mouse()), (Sample{66, 16, 0}));
}

TEST(MouseClickTest, EachClickTakenCountsAsANewPress) {
    PipedConsole piped;
    piped.arrive(sgr(0, 70, 2, true) + sgr(0, 70, 2, false) + sgr(0, 66, 16, true) +
                 sgr(0, 66, 16, false));
    // The count is read before the first sample. Both passes show button 1, so only a changed
    // count tells the second click from a button held down; by how much it changes is left open.
    std::uint32_t seen = piped.mouse().pressCount();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(sample(piped.mouse()).buttons, 1) << pass;
        EXPECT_NE(piped.mouse().pressCount(), seen) << "pass " << pass << " took no new press";
        seen = piped.mouse().pressCount();
    }
    EXPECT_EQ(sample(piped.mouse()).buttons, 0);
    // The last pass saw only the release, which is no new press.
    EXPECT_EQ(piped.mouse().pressCount(), seen);
}

TEST(MouseClickTest, ClicksBeyondWhatIsKeptAreLostNotRun) {
    // As many as a keyboard buffer's keys wait for their samples; the oldest are run, in order.
    PipedConsole piped;
    std::string bytes;
    // Twenty clicks in rows 3 to 22, forty reports in all.
    for (int row = 3; row <= 22; ++row)
        bytes += sgr(0, 10, row, true) + sgr(0, 10, row, false);
    piped.arrive(bytes);
    // Sixty polls are more than the forty reports need, and no sample comes between them, so the
    // store of waiting clicks fills up.
    for (int poll = 0; poll < 60; ++poll)
        EXPECT_FALSE(piped.console().keyAvailable());
    // Fifteen clicks were kept, those of rows 3 to 17. The presses of rows 18 to 22 are gone, but
    // the position still follows the last report, so the next sample stands at row 22 with no
    // button.
    for (int row = 3; row < 3 + 15; ++row)
        EXPECT_EQ(sample(piped.mouse()), (Sample{10, row, 1}));
    EXPECT_EQ(sample(piped.mouse()), (Sample{10, 22, 0}));
}

TEST(MouseClickTest, AWaitForInputReturnsWhileAClickIsUnsampled) {
    ScriptedConsole sc;
    MouseInterface mouse(sc.console);
    mouse.resetMouse();
    sc.device.pushClick(70, 2);
    EXPECT_FALSE(sc.console.keyAvailable()); // takes the press
    EXPECT_FALSE(sc.console.keyAvailable()); // and the release
    EXPECT_NO_THROW(sc.console.waitForInput()) << "the click is input the loop has not seen";
    EXPECT_EQ(sample(mouse), (Sample{70, 2, 1}));
    // With the click sampled, the wait falls through to the scripted device, which has nothing
    // left and throws.
    EXPECT_THROW(sc.console.waitForInput(), ScriptExhausted) << "sampled: nothing waits";
}

TEST(MouseClickTest, ClicksWhileAKeyIsAwaitedAreNotKept) {
    // A prompt or "press a key" screen does not look at the mouse; its clicks must not run a
    // command of the main screen afterwards.
    ScriptedConsole sc;
    MouseInterface mouse(sc.console);
    mouse.resetMouse();
    sc.device.pushClick(70, 2);
    sc.device.pushKey(keys::Enter);
    EXPECT_EQ(sc.console.readKey(), keys::Enter);
    // Reading the key dropped the press but not the movement: the pointer is at the click's place
    // with no button down.
    EXPECT_EQ(sample(mouse), (Sample{70, 2, 0}));
}

} // namespace
} // namespace pixva::test
