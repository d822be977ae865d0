// SPDX-License-Identifier: GPL-3.0-or-later
// An export of many images, ended at any moment or stopped by a full disk: afterwards each
// bitmap is its old file or its new one whole, no temporary is left, and exactly the files on
// the disk were announced.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

constexpr int kImages = 300;

std::string fileOf(int i) {
    return "IMG" + std::to_string(i) + ".bmp";
}

/// The files of `folder` that no image is exported to.
std::vector<std::string> strayFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name != "OUT.RES" && !(name.starts_with("IMG") && name.ends_with(".bmp")))
            names.push_back(name);
    }
    return names;
}

/// The files the export announced as written, from its messages.
std::vector<std::string> announced(const std::string& messages) {
    std::vector<std::string> names;
    const std::string_view before = "Bild ", after = " exportiert!";
    for (std::size_t at = 0; (at = messages.find(before, at)) != std::string::npos;) {
        const std::size_t end = messages.find(after, at);
        if (end == std::string::npos)
            break;
        names.push_back(messages.substr(at + before.size(), end - at - before.size()));
        at = end;
    }
    return names;
}

/// Processes started meanwhile dump no core.
class NoCoreFiles {
  public:
    NoCoreFiles() {
        if (::getrlimit(RLIMIT_CORE, &previous_) != 0)
            return;
        rlimit none = previous_;
        none.rlim_cur = 0;
        set_ = ::setrlimit(RLIMIT_CORE, &none) == 0;
    }
    ~NoCoreFiles() {
        if (set_)
            ::setrlimit(RLIMIT_CORE, &previous_);
    }
    NoCoreFiles(const NoCoreFiles&) = delete;
    NoCoreFiles& operator=(const NoCoreFiles&) = delete;

  private:
    rlimit previous_{};
    bool set_ = false;
};

class DurableExport : public CliTest {
  protected:
    DurableExport() {
        ResourceFixture fixture;
        for (int i = 0; i < kImages; ++i)
            fixture.images.push_back(
                patternImage("IMG" + std::to_string(i), 64, 48, static_cast<std::uint8_t>(i)));
        fixture.write(work.file("OUT.RES"));
        // The new bytes of every bitmap, from an export into another folder.
        TempDir fresh;
        EXPECT_EQ(cli({"export", "OUT.RES", "-o", fresh.path()}).status, 0);
        for (int i = 0; i < kImages; ++i)
            newBytes[i] = readFileBytes(fresh.file(fileOf(i)));
    }

    /// Every third bitmap exists with old bytes; the others do not exist.
    void writeOldFiles() {
        for (int i = 0; i < kImages; ++i) {
            fs::remove(work.file(fileOf(i)));
            if (i % 3 == 0)
                writeTextFile(work.file(fileOf(i)), "old " + std::to_string(i));
        }
    }

    std::map<int, std::vector<std::uint8_t>> newBytes;
};

TEST_F(DurableExport, KilledAtAnyMomentLeavesEachBitmapOldOrNewAndAnnouncedOnlyWhenWritten) {
    const auto started = std::chrono::steady_clock::now();
    writeOldFiles();
    ASSERT_EQ(cli({"export", "--force", "OUT.RES"}).status, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();

    std::mt19937 random(20261222);
    std::uniform_int_distribution<long> jitter(0, span / 8 + 1);
    const std::string messages = scratch.file("messages");
    int endedBySignal = 0;
    // Names the processes sent SIGKILL may leave. A later export removes them once it writes
    // into the folder, but one ended before it gets there leaves them to the next.
    std::vector<std::string> killedPrefixes;
    const NoCoreFiles noCoreFiles; // SIGQUIT would leave one where the export works
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGQUIT}) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << "signal " << signal << ", round " << round);
            writeOldFiles();
            const pid_t pid =
                startCli({"-C", work.path(), "export", "--force", "OUT.RES"}, messages);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(
                std::chrono::microseconds(round * span / 7 + jitter(random)));
            ::kill(pid, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            endedBySignal += WIFSIGNALED(status) ? 1 : 0;

            // SIGKILL can land between naming a finished temporary and its rename, or, where
            // the file system has no unnamed files, while temporaries are held: those names,
            // a killed process's own, may stay until the next writer here removes them.
            if (signal == SIGKILL)
                killedPrefixes.push_back(".pixva-" + std::to_string(pid) + "-");
            for (const std::string& name : strayFiles(work.path()))
                EXPECT_TRUE(std::any_of(
                    killedPrefixes.begin(), killedPrefixes.end(),
                    [&](const std::string& prefix) { return name.starts_with(prefix); }))
                    << name;
            for (int i = 0; i < kImages; ++i) {
                const std::string path = work.file(fileOf(i));
                if (!fs::exists(path)) {
                    EXPECT_NE(i % 3, 0) << fileOf(i) << " was there before";
                    continue;
                }
                const auto now = readFileBytes(path);
                const bool old = i % 3 == 0 && readFileText(path) == "old " + std::to_string(i);
                EXPECT_TRUE(old || now == newBytes[i]) << fileOf(i) << ": " << now.size();
            }
            for (const std::string& name : announced(readFileText(messages))) {
                ASSERT_TRUE(name.starts_with("IMG")) << name;
                const int i = std::stoi(name.substr(3));
                EXPECT_EQ(readFileBytes(work.file(name)), newBytes[i]) << name << " announced";
            }
        }
    }
    EXPECT_GT(endedBySignal, 0);
    ASSERT_EQ(cli({"export", "--force", "OUT.RES"}).status, 0);
    EXPECT_EQ(strayFiles(work.path()), std::vector<std::string>{});
}

TEST_F(DurableExport, AFullDiskAndAReadOnlyFileFailExactlyTheirImages) {
    // The file of image 150 is read-only; image 200 is too big for a file size limit that the
    // others fit.
    ResourceFixture fixture;
    for (int i = 0; i < kImages; ++i)
        fixture.images.push_back(patternImage("IMG" + std::to_string(i), i == 200 ? 320 : 64,
                                              i == 200 ? 200 : 48, static_cast<std::uint8_t>(i)));
    fixture.write(work.file("OUT.RES"));
    writeOldFiles();
    writeTextFile(work.file(fileOf(150)), "read-only");
    ::chmod(work.file(fileOf(150)).c_str(), 0444);
    writeTextFile(work.file(fileOf(200)), "old 200");

    // 64 blocks of 512 bytes: room for a bitmap of 64 x 48 and for the messages, none for a
    // bitmap of 320 x 200.
    const CliRun run =
        runProgram("/bin/sh",
                   {"-c", "ulimit -f 64 && exec \"$0\" \"$@\"", PIXVA_BINARY_DIR "/pixva-cli", "-C",
                    work.path(), "export", "--force", "OUT.RES"},
                   scratch.path());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("pixva-cli: IMG150 not exported\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pixva-cli: IMG200 not exported\n"), std::string::npos) << run.err;
    const auto written = announced(run.err);
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kImages - 2));
    // Told in the order of the images, as one image after the other would have been.
    for (const int failed : {150, 200}) {
        const auto at = run.err.find("IMG" + std::to_string(failed) + " not exported");
        EXPECT_LT(run.err.find(fileOf(failed - 1) + " exportiert"), at);
        EXPECT_GT(run.err.find(fileOf(failed + 1) + " exportiert"), at);
    }
    for (const std::string& name : written)
        EXPECT_TRUE(name != fileOf(150) && name != fileOf(200)) << name;
    for (int i = 0; i < kImages; ++i) {
        if (i == 150 || i == 200)
            continue;
        EXPECT_EQ(readFileBytes(work.file(fileOf(i))), newBytes[i]) << fileOf(i);
    }
    EXPECT_EQ(readFileText(work.file(fileOf(150))), "read-only");
    EXPECT_EQ(readFileText(work.file(fileOf(200))), "old 200");
    EXPECT_EQ(strayFiles(work.path()), std::vector<std::string>{});
}

} // namespace
} // namespace pixva::test
