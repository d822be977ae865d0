// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/app_harness.hpp"

#include <gtest/gtest.h>

namespace pixva::test {

// Drives the interactive program from a script and keeps what the screen showed at the moments
// tests ask about. Keys enter through CountingDevice, run() sends a command through the
// dispatcher, and the timer and the display record the console's cells instead of waiting or
// drawing. shot() and messageShown() then search those recorded pauses, so they can check messages
// that have since been replaced on the screen.
std::string PauseShot::row(int r, int first, int last) const {
    return gridRow(cells, r, first, last);
}

void SnapshotTimer::sleepMilliseconds(std::uint16_t milliseconds) {
    // Returns at once, so tests do not wait; the cells are copied, and later output does not alter
    // the shot.
    shots.push_back({milliseconds, console ? console->cells() : CellGrid{}});
}

std::vector<std::uint16_t> SnapshotTimer::pauses() const {
    std::vector<std::uint16_t> out;
    for (const auto& s : shots)
        out.push_back(s.milliseconds);
    return out;
}

bool CountingDevice::poll(int timeoutMs, std::deque<std::uint16_t>& keys, MouseState& mouse) {
    if (timeoutMs != 0) { // a wait, with or without a time limit: input may come meanwhile
        ++blockingPolls;
    } else if (gated) {
        // With a limit of 200, the first 199 non-blocking polls in a row get nothing and the 200th
        // is let through. It counts as a released spin only if the script still had a step.
        if (++freePolls_ < spinLimit)
            return false;
        if (!scriptEmpty())
            ++spinsReleased;
    }
    freePolls_ = 0;
    const std::size_t before = keys.size();
    const bool any = ScriptedConsoleDevice::poll(timeoutMs, keys, mouse);
    // The size is compared because the queue may already hold keys from an earlier poll.
    if (keys.size() > before)
        screenAtKey.push_back(lastCells);
    return any;
}

ShowResult RecordingDisplay::showImage(const Archive& archive, const NameRow& row) {
    calls.push_back(
        {archive.path, row.offset, console ? gridRow(console->cells(), 12, 65, 79) : ""});
    return result;
}

AppHarness::AppHarness() {
    // The console is built from the timer, so the timer can get its pointer back to the console
    // only once both exist.
    timer.console = &console;
    display.console = &console;
}

void AppHarness::startUp(std::vector<std::string> arguments) {
    // The program name takes the place of argv[0]. The list must not change after this, as argv
    // points into its strings.
    arguments.insert(arguments.begin(), "pixva");
    std::vector<const char*> argv;
    for (const auto& a : arguments)
        argv.push_back(a.c_str());
    program.startUp(static_cast<int>(argv.size()), argv.data());
}

void AppHarness::run(CommandCode command) {
    state.command = command;
    dispatcher.dispatch();
}

void AppHarness::load(const ResourceFixture& fixture, const std::string& name) {
    fixture.write(dir.file(name));
    state.clearDirectory();
    state.resourceName = name;
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(state.holdLoaded(loadArchive(name)));
    ASSERT_EQ(state.archive.imageCount, fixture.images.size());
}

std::string AppHarness::row(int r, int first, int last) const {
    return rowText(console, r, first, last);
}

const PauseShot& AppHarness::shot(std::uint16_t milliseconds) const {
    for (const auto& s : timer.shots)
        if (s.milliseconds == milliseconds)
            return s;
    // The test is marked as failed, but a reference must still be returned, so it refers to a
    // static empty shot that outlives the call.
    ADD_FAILURE() << "no pause of " << milliseconds << " ms";
    static const PauseShot none{};
    return none;
}

bool AppHarness::messageShown(std::uint16_t milliseconds, const std::string& text) const {
    for (const auto& s : timer.shots) {
        if (s.milliseconds != milliseconds)
            continue;
        // The text has to fit within one row of the box, so a message of two lines needs one call
        // for each.
        for (int r = 11; r <= 15; ++r)
            if (s.row(r, 27, 66).find(text) != std::string::npos)
                return true;
    }
    return false;
}

ResourceFixture threeImages() {
    ResourceFixture f;
    f.fillDistinctPalettes();
    f.images.push_back(patternImage("SHIP", 4, 3, 1));
    f.images.push_back(patternImage("ROCK", 5, 2, 2));
    f.images.push_back(patternImage("STAR", 3, 3, 3));
    f.images[1].paletteNumber = 2;
    return f;
}

} // namespace pixva::test
