// SPDX-License-Identifier: GPL-3.0-or-later
// build --watch in a pseudo-terminal: a changed bitmap rebuilds the archive within 2 s, a build
// that fails keeps the old archive and the watch goes on, and Ctrl+C ends it with no temporary
// left behind.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/pty_terminal.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// How many rows of the screen hold `text`.
int rowsWith(const PtyTerminal& terminal, std::string_view text) {
    int n = 0;
    for (int row = 0; row < terminal.rows(); ++row)
        n += terminal.rowText(row).find(text) != std::string::npos;
    return n;
}

TEST(CliBuildWatch, RebuildsOnChangeKeepsTheArchiveOnFailureAndEndsOnCtrlC) {
    TempDir work;
    writeBitmap(work.file("A.BMP"), {.width = 4, .height = 4, .seed = 1});
    PtyTerminal terminal(PIXVA_BINARY_DIR "/pixva-cli", {"build", "--watch", "GAME.RES"},
                         work.path());
    const std::string archive = work.file("GAME.RES");
    ASSERT_TRUE(terminal.waitFor([&] { return rowsWith(terminal, "GAME.RES: 1 image") == 1; }))
        << terminal.rowText(0);
    const auto first = readFileBytes(archive);

    // Another picture in the bitmap: the archive follows within 2 s, with one line more.
    writeBitmap(work.file("A.BMP"), {.width = 4, .height = 4, .seed = 2});
    EXPECT_TRUE(terminal.waitFor([&] { return readFileBytes(archive) != first; }, 2s));
    EXPECT_TRUE(terminal.waitFor([&] { return rowsWith(terminal, "GAME.RES: 1 image") == 2; }));
    const auto second = readFileBytes(archive);
    EXPECT_NE(second, first);

    // A bitmap the build refuses: the old archive stays, and the watch goes on.
    writeTextFile(work.file("A.BMP"), "no bitmap");
    EXPECT_TRUE(terminal.waitFor([&] { return rowsWith(terminal, "left as it was") == 1; }));
    EXPECT_EQ(readFileBytes(archive), second);
    writeBitmap(work.file("A.BMP"), {.width = 4, .height = 4, .seed = 1});
    EXPECT_TRUE(terminal.waitFor([&] { return rowsWith(terminal, "GAME.RES: 1 image") == 3; }));
    EXPECT_EQ(readFileBytes(archive), first);
    // Files the build does not read start nothing.
    writeTextFile(work.file("notes.txt"), "x");
    terminal.settle(400ms);
    EXPECT_EQ(rowsWith(terminal, "GAME.RES: 1 image"), 3);

    terminal.send("\x03"); // Ctrl+C
    const auto status = terminal.waitForExit(5s);
    EXPECT_TRUE(status || terminal.endingSignal() == SIGINT) << "still running";
    for (const auto& entry : fs::directory_iterator(work.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "A.BMP" || name == "GAME.RES" || name == "pixva.log" ||
                    name == "notes.txt")
            << name << " is left";
    }
}

} // namespace
} // namespace pixva::test
