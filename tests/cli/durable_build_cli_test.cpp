// SPDX-License-Identifier: GPL-3.0-or-later
// A build over an existing resource, ended at any moment or stopped by the file size limit:
// afterwards the old or the new resource is there whole, and no temporary file is left.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

/// Names in `folder` that begin with a dot: the temporaries a replacing write may leave.
std::vector<std::string> hiddenFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().front() == '.')
            names.push_back(e.path().filename().string());
    return names;
}

class DurableBuild : public CliTest {
  protected:
    DurableBuild() {
        // Big enough that the build takes a while: 24 bitmaps of 640 x 480.
        for (int i = 0; i < 24; ++i)
            writeBitmap(work.file("P" + std::to_string(10 + i) + ".BMP"),
                        patternBitmap(640, 480, static_cast<std::uint8_t>(i)));
        ResourceFixture old;
        old.images = {patternImage("OLD", 5, 4, 9)};
        old.write(resource);
        oldBytes = readFileBytes(resource);
    }

    std::string resource = work.file("OUT.RES");
    std::vector<std::uint8_t> oldBytes;
};

TEST_F(DurableBuild, KilledAtAnyMomentLeavesTheOldOrTheNewResourceAndNoTemporary) {
    // The new resource's bytes, and how long a build takes.
    const std::string fresh = work.file("FRESH.RES");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(cli({"build", "FRESH.RES", "--hires", "--no-log"}).status, 0);
    const auto took = std::chrono::steady_clock::now() - started;
    const auto newBytes = readFileBytes(fresh);
    fs::remove(fresh);

    std::mt19937 random(20261222);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    std::uniform_int_distribution<long> jitter(0, span / 8 + 1);
    int endedBySignal = 0;
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << ", round " << round);
            writeFileBytes(resource, oldBytes);
            const pid_t pid =
                startCli({"-C", work.path(), "build", "OUT.RES", "--hires", "--no-log"});
            ASSERT_GT(pid, 0);
            // Spread over the whole build and a little beyond it.
            std::this_thread::sleep_for(
                std::chrono::microseconds(round * span / 10 + jitter(random)));
            ::kill(pid, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);

            // SIGKILL can land between naming the finished temporary and its rename: the name
            // may stay, the killed process's own, until the next writer here removes it.
            const auto left = hiddenFiles(work.path());
            const std::string killedPrefix = ".pixva-" + std::to_string(pid) + "-";
            if (signal != SIGKILL || left.size() > 1 ||
                (left.size() == 1 && !left.front().starts_with(killedPrefix))) {
                EXPECT_EQ(left, std::vector<std::string>{});
            }
            const auto now = readFileBytes(resource);
            const bool whole = now == oldBytes || now == newBytes;
            EXPECT_TRUE(whole) << now.size() << " bytes";
            endedBySignal += WIFSIGNALED(status) ? 1 : 0;
        }
    }
    // Kills did land while the build ran.
    EXPECT_GT(endedBySignal, 0);
    // The next build in the folder clears any name a SIGKILL left.
    ASSERT_EQ(cli({"build", "OUT.RES", "--hires", "--no-log"}).status, 0);
    EXPECT_EQ(hiddenFiles(work.path()), std::vector<std::string>{});
}

TEST_F(DurableBuild, AWriterRemovesTheTemporariesOfEndedProcessesOnly) {
    // A process number that has ended, and this test's own, which is alive.
    pid_t ended = 0;
    if ((ended = fork()) == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string abandoned = ".pixva-" + std::to_string(ended) + "-0badf00d";
    const std::string alive = ".pixva-" + std::to_string(getpid()) + "-0000cafe";
    writeFileBytes(work.file(abandoned), {1, 2, 3});
    writeFileBytes(work.file(alive), {4, 5, 6});
    writeFileBytes(work.file(".pixva-notanumber"), {7});
    ASSERT_EQ(cli({"build", "OUT.RES", "--hires", "--no-log"}).status, 0);
    EXPECT_FALSE(fs::exists(work.file(abandoned)));
    EXPECT_TRUE(fs::exists(work.file(alive)));
    EXPECT_TRUE(fs::exists(work.file(".pixva-notanumber")));
}

TEST_F(DurableBuild, AWriteBeyondTheFileSizeLimitFailsWithAMessageAndKeepsTheOldResource) {
    // 2000 blocks of 512 bytes: far below the new resource's 7 MB.
    const std::string command = "ulimit -f 2000 && exec \"$0\" \"$@\"";
    const CliRun run = runProgram("/bin/sh",
                                  {"-c", command, PIXVA_BINARY_DIR "/pixva-cli", "-C", work.path(),
                                   "build", "OUT.RES", "--hires", "--no-log"},
                                  scratch.path());
    EXPECT_EQ(run.status, 1) << "not ended by SIGXFSZ: " << run.err;
    EXPECT_NE(run.err.find("Resource konnte nicht"), std::string::npos) << run.err;
    EXPECT_EQ(readFileBytes(resource), oldBytes);
    EXPECT_EQ(hiddenFiles(work.path()), std::vector<std::string>{});
}

} // namespace
} // namespace pixva::test
