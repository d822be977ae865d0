// SPDX-License-Identifier: GPL-3.0-or-later
// Writers of one resource in several processes: each change in place holds the resource's write
// lock, a build takes it before it replaces the file, and a second writer waits, then fails.

#include "platform/files/file_lock.hpp"
#include "platform/files/file_stream.hpp"
#include "resource/archive.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Both texts are pieces of the program's own messages. The tests use them to tell an expected
// refusal from another failure, so a change of wording has to be made here too.
constexpr const char* kLocked = "is being changed by another process";
constexpr const char* kChanged = "has changed since it was read";

// Every test starts with forty 4 x 4 bitmaps, IMG000 to IMG039, already built into GAME.RES. Equal
// sizes mean equal blocks, so a shift by one image puts a neighbour exactly where another block
// was.
class ArchiveLock : public CliTest {
  protected:
    ArchiveLock() {
        for (int i = 0; i < 40; ++i)
            writeBitmap(work.file(imageName(i) + ".bmp"),
                        patternBitmap(4, 4, static_cast<std::uint8_t>(i)));
        // A constructor cannot use ASSERT, so a failed build is recorded here and the test body
        // still runs.
        const CliRun built = cli({"build", "GAME.RES"});
        EXPECT_EQ(built.status, 0) << built.err;
    }
    // Pads to two digits, 7 giving IMG007 and 30 giving IMG030, so that names sort in numeric
    // order. This holds below 100.
    static std::string imageName(int i) {
        return "IMG0" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    }
    std::string game() const { return work.file("GAME.RES"); }
};

TEST_F(ArchiveLock, AWriterWaitsForTheLockThenFailsAndChangesNothing) {
    writeTextFile(work.file("grey.gpl"), "GIMP Palette\n#\n30 30 30\n");
    // Both files are compared after every command, since an export would write the bitmap and the
    // others the resource.
    const auto before = readFileBytes(game());
    const auto bitmap = readFileBytes(work.file("IMG030.bmp"));
    struct Command {
        const char* what;
        std::vector<std::string> args;
    } const commands[] = {
        {"palette", {"palette", "GAME.RES", "7", "IMG030"}},
        {"palette-import", {"palette-import", "GAME.RES", "3", "grey.gpl"}},
        {"build", {"build", "GAME.RES"}},
        {"export, a reader of many blocks", {"export", "GAME.RES", "IMG030"}},
    };
    // Declared before the lock, so the stream is destroyed after it.
    FileStream held = openForUpdate(game());
    const FileLock lock(held, LockKind::Write);
    ASSERT_EQ(lock.state(), LockState::Held);
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        const auto start = Clock::now();
        const CliRun run = cli(c.args);
        const auto waited = Clock::now() - start;
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string("GAME.RES ") + kLocked), std::string::npos) << run.err;
        // The lower bound shows that the command kept trying instead of failing at the first
        // attempt.
        EXPECT_GE(waited, std::chrono::milliseconds(1500)) << "it waited for the lock";
        EXPECT_EQ(readFileBytes(game()), before);
        EXPECT_EQ(readFileBytes(work.file("IMG030.bmp")), bitmap);
    }
}

TEST_F(ArchiveLock, AResourceReplacedWhileAWriterWaitsIsNotWritten) {
    // The writer has loaded the file and waits for its lock when another file takes the name.
    std::optional<FileStream> held(openForUpdate(game()));
    // Optionals let the test release the lock and then its stream at a chosen moment, before the
    // scope ends.
    std::optional<FileLock> lock(std::in_place, *held, LockKind::Write);
    ASSERT_EQ(lock->state(), LockState::Held);
    const std::string errPath = scratch.file("palette.err");
    const pid_t writer =
        startCli({"-C", work.path(), "palette", "GAME.RES", "7", "IMG030"}, errPath);
    ASSERT_GT(writer, 0);
    // Time for the writer to load the file and reach the lock, well inside the 1500 ms that the
    // test above requires a writer to wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ResourceFixture other = numberedImages(40);
    other.write(work.file("OTHER.RES"));
    // The rename gives the name to another file, while the held lock stays with the old one. Once
    // released, the writer obtains a lock on a file that no longer bears the name and has to
    // notice it.
    fs::rename(work.file("OTHER.RES"), game());
    const auto replacement = readFileBytes(game());
    lock.reset();
    held.reset();
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    // The exit status has a meaning only after a normal exit, so that is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    const std::string err = readFileText(errPath);
    EXPECT_NE(err.find(std::string("GAME.RES ") + kChanged + "; nothing was written"),
              std::string::npos)
        << err;
    EXPECT_EQ(readFileBytes(game()), replacement);
}

// A read lock in this process lets the export through and stops the palette change, which needs
// the write lock.
TEST_F(ArchiveLock, ReadersShareTheLockThatKeepsWritersOut) {
    FileStream held(game(), "rb");
    const FileLock lock(held, LockKind::Read);
    ASSERT_EQ(lock.state(), LockState::Held);
    const CliRun exported = cli({"export", "GAME.RES", "IMG030"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.err.find("Bild IMG030.bmp exportiert!"), std::string::npos) << exported.err;
    const CliRun palette = cli({"palette", "GAME.RES", "7", "IMG030"});
    EXPECT_EQ(palette.status, 1);
    EXPECT_NE(palette.err.find(kLocked), std::string::npos) << palette.err;
}

TEST_F(ArchiveLock, TheLockOfAProcessKilledWhileHoldingItIsGone) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child must not return into the test framework, so it waits here until it is killed.
    // SIGKILL runs no destructors, which leaves the release of the lock to the system.
    if (holder == 0) {
        FileStream held = openForUpdate(game());
        const FileLock lock(held, LockKind::Write);
        // An assertion failing in the child would not reach the parent's result, so the outcome
        // travels through the pipe.
        const char held_ = lock.state() == LockState::Held ? 'y' : 'n';
        (void)!write(ready[1], &held_, 1);
        for (;;)
            pause();
    }
    char answer = 0;
    // Blocks until the child has tried for the lock, so no sleep is needed.
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(answer, 'y');
    EXPECT_EQ(cli({"palette", "GAME.RES", "7", "IMG030"}).status, 1);
    kill(holder, SIGKILL);
    // Returns once the child has ended, so its lock is gone before the next command starts.
    waitpid(holder, nullptr, 0);
    const CliRun run = cli({"palette", "GAME.RES", "7", "IMG030"});
    EXPECT_EQ(run.status, 0) << run.err;
    const Archive archive = loadArchive(game()).archive;
    EXPECT_EQ(storedPaletteNumber(readFileBytes(game()), archive.rows[30].offset), 7);
}

// Two palette commands and a loop of builds that shifts every block by one image at each
// build. Every version of the file is kept through a link, so that a number written into a
// neighbour of any version is found.
TEST_F(ArchiveLock, PaletteRunsBesideBuildsChangeTheirOwnImageOrFail) {
    fs::create_directory(work.file("kept"));
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    // Each thread works on its own Writer, and the main thread reads the counters after the join,
    // so they need no lock.
    struct Writer {
        std::string image;
        std::string number;
        TempDir scratch;
        int succeeded = 0;
        int refused = 0;
        std::vector<std::string> unexpected;
    };
    Writer writers[2] = {{"IMG030", "7", {}, 0, 0, {}}, {"IMG010", "3", {}, 0, 0, {}}};
    std::atomic<bool> building{true};
    std::vector<std::thread> threads;
    for (Writer& w : writers)
        threads.emplace_back([&, &w = w] {
            while (building) {
                const CliRun run =
                    runCli({"-C", work.path(), "palette", "GAME.RES", w.number, w.image},
                           w.scratch.path());
                if (run.status == 0)
                    ++w.succeeded;
                else if (run.status == 1 && (run.err.find(kLocked) != std::string::npos ||
                                             run.err.find(kChanged) != std::string::npos))
                    ++w.refused;
                else
                    w.unexpected.push_back(std::to_string(run.status) + ": " + run.err);
            }
        });
    int builds = 0;
    while (Clock::now() < deadline) {
        // The link keeps the current file reachable after a build replaces the name. A late change
        // in place to that old file also shows through the link.
        fs::create_hard_link(game(), work.file("kept/" + std::to_string(builds) + ".RES"));
        // AAA sorts before the other names. With it, IMG030 moves from row 30 to 31 and IMG029
        // takes its old place; the next build without it moves them back.
        if (builds % 2 == 0)
            writeBitmap(work.file("AAA.bmp"), patternBitmap(4, 4, 99));
        else
            fs::remove(work.file("AAA.bmp"));
        const CliRun built = cli({"build", "GAME.RES"});
        // A build may lose the lock to a palette command. The round still counts, so the next link
        // gets a fresh name.
        EXPECT_TRUE(built.status == 0 || built.err.find(kLocked) != std::string::npos) << built.err;
        ++builds;
    }
    // Each thread finishes the command it is running before it sees this.
    building = false;
    for (std::thread& t : threads)
        t.join();

    for (const Writer& w : writers) {
        SCOPED_TRACE(w.image);
        EXPECT_TRUE(w.unexpected.empty()) << w.unexpected.front();
        EXPECT_GT(w.succeeded + w.refused, 0);
    }
    std::vector<std::string> versions{game()};
    for (const auto& entry : fs::directory_iterator(work.file("kept")))
        versions.push_back(entry.path().string());
    for (const std::string& version : versions) {
        SCOPED_TRACE(version);
        const Archive archive = loadArchive(version).archive;
        const auto bytes = readFileBytes(version);
        for (std::size_t row = 0; row < archive.imageCount; ++row) {
            const std::string name = nameText(archive.rows[row].name);
            const std::uint16_t number = storedPaletteNumber(bytes, archive.rows[row].offset);
            // A palette of 0 is accepted for every image, as a build may have replaced the changed
            // file. IMG029 with 7 would mean that a number meant for IMG030 was written at an
            // outdated offset.
            const std::uint16_t own = name == "IMG030" ? 7 : name == "IMG010" ? 3 : 0;
            EXPECT_TRUE(number == 0 || number == own) << name << " has palette " << number;
        }
    }
}

} // namespace
} // namespace pixva::test
