// SPDX-License-Identifier: GPL-3.0-or-later
// F2 under a file size limit below the new resource's size: the write fails like a full disk,
// the program beeps and goes on, the old file stays, and Alt+X ends it normally.
#include "tests/e2e/app_session.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

TEST(AppFileSizeLimitTest, AnOversizeBuildBeepsKeepsTheOldFileAndTheProgramRuns) {
    AppSession s;
    for (const char* name : {"A.bmp", "B.bmp", "C.bmp"})
        writeBitmap(s.file(name), patternBitmap(320, 200, 1));
    numberedImages(2).write(s.file("NEW.RES"));
    const auto before = readFileBytes(s.file("NEW.RES"));

    // Only the program gets the limit; SIGXFSZ keeps its default action, so only the program's
    // own handling keeps it alive.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    s.start();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(s.waitForMainScreen());

    const int bellsBefore = s.term().bells();
    s.term().sendKey(Key::F2);
    ASSERT_TRUE(s.waitForPrompt("  Neue Grafikresource"));
    s.term().type("NEW.RES", true);
    ASSERT_TRUE(s.term().waitFor([&] { return s.term().bells() > bellsBefore; }))
        << s.term().dump();
    EXPECT_TRUE(s.waitForMainScreen());
    EXPECT_EQ(s.listRow(3), "1                 0");
    EXPECT_EQ(readFileBytes(s.file("NEW.RES")), before);
    for (const auto& e : fs::directory_iterator(s.path()))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    EXPECT_EQ(s.quit(), 0);
}

} // namespace
} // namespace pixva::test
