// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file: what the replaced file keeps (mode, owner, links), what is refused, and that
// no temporary outlives a failure or an ending signal.

#include "platform/files/file_stream.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Checks replacing a file through ReplacingFile, a sequence of open, write to its stream, then
// commit, in a fresh temporary folder that starts without the target. Most tests go through
// replace(), which runs the three steps in one call; those about failure, signals or a missing
// commit hold the object themselves. Each then compares the text, the metadata or the folder
// listing with what was there before. Tests that loop over kNamings run once per temporary naming,
// and a listing of the expected names alone proves that no temporary was left.
constexpr TemporaryName kNamings[] = {TemporaryName::NoneWhereOffered, TemporaryName::Hidden};

const char* label(TemporaryName naming) {
    return naming == TemporaryName::Hidden ? "hidden temporary" : "unnamed temporary";
}

// The && chain stops at the first step that fails, so nothing is committed after a failed open or
// write. The object is gone when this returns, and callers can list the folder at once.
bool replace(const std::string& target, const std::string& text,
             TemporaryName naming = TemporaryName::NoneWhereOffered) {
    ReplacingFile file(target, naming);
    return file.isOpen() && file.stream().writeText(text) && file.commit();
}

// lstat describes a link itself and not the file behind it, so a link put in place of a regular
// file would show in the result.
struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

class Replacing : public ::testing::Test {
  protected:
    TempDir dir;
    std::string target = dir.file("ART.RES");
};

TEST_F(Replacing, TheModeOfTheReplacedFileIsKept) {
    for (const TemporaryName naming : kNamings) {
        // 0640 and 0604 tell the group bits from the others' bits, and 0200 is a file its owner
        // may write but not read.
        for (const mode_t mode : {0600, 0640, 0604, 0755, 0200}) {
            SCOPED_TRACE(testing::Message() << label(naming) << ", mode " << std::oct << mode);
            writeTextFile(target, "old");
            ::chmod(target.c_str(), mode);
            // Must also succeed for 0200, so replacing may not depend on reading the old file.
            ASSERT_TRUE(replace(target, "new", naming));
            // The mask drops the file type and keeps the permission, set-id and sticky bits.
            EXPECT_EQ(statOf(target).st_mode & 07777, mode);
            ::chmod(target.c_str(), mode | S_IRUSR); // a write-only file, read back by its owner
            EXPECT_EQ(readFileText(target), "new");
            EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"ART.RES"});
        }
    }
    // A new file gets what an ordinary create gives.
    fs::remove(target);
    // With a mask of 022 the usual 0666 of a create becomes 0644. The mask belongs to the whole
    // process, so it is put back before the result is checked.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(replace(target, "new"));
    ::umask(mask);
    EXPECT_EQ(statOf(target).st_mode & 07777, 0644u);
}

TEST_F(Replacing, OwnerAndGroupAreKeptWhereTheProcessMaySetThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the super-user can give a file to another owner";
    for (const TemporaryName naming : kNamings) {
        SCOPED_TRACE(label(naming));
        writeTextFile(target, "old");
        // Owner and group differ, so a swap of the two would be noticed.
        ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
        ASSERT_TRUE(replace(target, "new", naming));
        EXPECT_EQ(statOf(target).st_uid, 4321u);
        EXPECT_EQ(statOf(target).st_gid, 8765u);
    }
}

TEST_F(Replacing, ASymbolicLinkIsFollowedAndItsTargetReplaced) {
    fs::create_directory(dir.file("store"));
    const std::string real = dir.file("store/REAL.RES");
    struct Case {
        const char* what;
        // Made in this order; the texts are stored as they are, so a relative one counts from the
        // folder of the link and not from the working folder.
        std::vector<std::pair<std::string, std::string>> links; // link, what it points to
        std::string opened;
    };
    const Case cases[] = {
        {"relative link into another folder", {{target, "store/REAL.RES"}}, target},
        {"absolute link", {{target, real}}, target},
        {"chain of two links",
         {{dir.file("FIRST.RES"), "ART.RES"}, {target, "store/REAL.RES"}},
         dir.file("FIRST.RES")},
    };
    for (const TemporaryName naming : kNamings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << label(naming) << ", " << c.what);
            for (const auto& [link, to] : c.links) {
                // create_symlink fails on an existing name, while remove accepts a missing one.
                fs::remove(link);
                fs::create_symlink(to, link);
            }
            writeTextFile(real, "old");
            ::chmod(real.c_str(), 0600);
            ASSERT_TRUE(replace(c.opened, "new", naming));
            // Both the link and its stored text must survive: a rename onto the opened path would
            // have put a regular file there.
            for (const auto& [link, to] : c.links) {
                EXPECT_TRUE(fs::is_symlink(link)) << link;
                EXPECT_EQ(fs::read_symlink(link), to);
            }
            EXPECT_EQ(readFileText(real), "new");
            EXPECT_EQ(statOf(real).st_mode & 07777, 0600u);
            // Looks in the folder of the real file, which is not the folder of the link.
            EXPECT_EQ(filesIn(dir.file("store")), std::vector<std::string>{"REAL.RES"});
            for (const auto& [link, to] : c.links)
                fs::remove(link);
        }
    }
    // A dangling link creates its target; a loop of links is refused.
    fs::remove(real);
    fs::create_symlink("store/REAL.RES", target);
    EXPECT_TRUE(replace(target, "made"));
    EXPECT_EQ(readFileText(real), "made");
    EXPECT_TRUE(fs::is_symlink(target));
    fs::remove(target);
    // ART.RES and LOOP.RES now point at each other, so no real file can ever be reached.
    fs::create_symlink("LOOP.RES", target);
    fs::create_symlink("ART.RES", dir.file("LOOP.RES"));
    EXPECT_FALSE(replace(target, "never"));
    EXPECT_TRUE(fs::is_symlink(target));
}

// The new text must arrive in a new file under the old name; writing into the existing one would
// change COPY.RES as well.
TEST_F(Replacing, AnotherHardLinkKeepsTheOldBytes) {
    writeTextFile(target, "old");
    fs::create_hard_link(target, dir.file("COPY.RES"));
    ASSERT_TRUE(replace(target, "new"));
    EXPECT_EQ(readFileText(target), "new");
    EXPECT_EQ(readFileText(dir.file("COPY.RES")), "old");
}

TEST_F(Replacing, WhatIsNotAWritableFileIsRefusedAndKept) {
    fs::create_directory(dir.file("folder"));
    struct Case {
        const char* what;
        std::string path;
        // Applied to the target alone, where 0 takes all permissions away; the folder's value is
        // not used.
        mode_t mode; // 0: as it is
    };
    // The folder comes last because the listing below expects ART.RES too, which the first case
    // creates.
    for (const Case& c : {Case{"read-only file", target, 0444}, Case{"no permission", target, 0},
                          Case{"a folder", dir.file("folder"), 0}}) {
        for (const TemporaryName naming : kNamings) {
            SCOPED_TRACE(testing::Message() << label(naming) << ", " << c.what);
            // The mode of the round before would keep writeTextFile out, so the file is made
            // writable first. In the first round there is no file yet and the chmod has no effect.
            if (c.path == target) {
                ::chmod(target.c_str(), 0600);
                writeTextFile(target, "old");
                ::chmod(target.c_str(), c.mode);
            }
            // The super-user is refused too: the attribute means "do not replace".
            ReplacingFile file(c.path, naming);
            EXPECT_FALSE(file.isOpen());
            // A commit after a refused open must report failure and leave the path alone.
            EXPECT_FALSE(file.commit());
            if (c.path == target) {
                ::chmod(target.c_str(), 0600);
                EXPECT_EQ(readFileText(target), "old");
            }
            EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"ART.RES", "folder"}));
        }
    }
}

TEST_F(Replacing, AnOversizeWriteFailsAndLeavesTheOldFile) {
    for (const TemporaryName naming : kNamings) {
        SCOPED_TRACE(label(naming));
        writeTextFile(target, "old");
        bool committed = true;
        {
            // The block ends the limit before the checks below. The file is declared later and so
            // destroyed first, still under the limit.
            const FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            ReplacingFile file(target, naming);
            ASSERT_TRUE(file.isOpen());
            (void)file.stream().write(std::vector<std::uint8_t>(100000, 7));
            // The result of the write was ignored, so commit itself has to report that 100000
            // bytes did not fit in 4096.
            committed = file.commit();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(readFileText(target), "old");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"ART.RES"});
    }
}

TEST_F(Replacing, AnEndingSignalRemovesTheHiddenTemporary) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        writeTextFile(target, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves by a signal or _exit, never by returning: its copy of the fixture is
        // not destroyed, and no further tests run in it.
        if (child == 0) {
            const rlimit noCore{0, 0}; // SIGQUIT would leave a core file in the folder
            ::setrlimit(RLIMIT_CORE, &noCore);
            ReplacingFile file(target, TemporaryName::Hidden);
            // Status 3 marks a failed preparation, 4 a signal that did not end the process.
            if (!file.isOpen() || !file.stream().writeText("half") || !file.stream().sync())
                ::_exit(3);
            ::raise(signal);
            ::_exit(4); // the signal must end the process as it would have without the file
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // False for a normal exit. The number shown is the raw wait status: on Linux an exit with
        // 3 reads 768, with 4 reads 1024.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(readFileText(target), "old");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"ART.RES"});
    }
}

TEST_F(Replacing, DroppedWithoutCommitNothingRemains) {
    for (const TemporaryName naming : kNamings) {
        SCOPED_TRACE(label(naming));
        writeTextFile(target, "old");
        {
            // The inner block destroys the object without a commit, before the folder is looked
            // at.
            ReplacingFile file(target, naming);
            ASSERT_TRUE(file.isOpen());
            ASSERT_TRUE(file.stream().writeText("half"));
        }
        EXPECT_EQ(readFileText(target), "old");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"ART.RES"});
    }
}

} // namespace
} // namespace pixva::test
