// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing many files as one batch: every file reaches its target or fails alone and is
// reported so, more files than the batch holds open are committed in turns, and neither a
// failure nor a killed process leaves a temporary or a half-written target behind.

#include "platform/files/file_stream.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/file_size_limit.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;

// Tests writing files through a ReplacingBatch and, in places, through a single ReplacingFile,
// with new bytes kept apart from the target until they are put in its place. A test adds files,
// commits or drops the batch, and then looks at the targets' bytes, at what the callbacks were
// told and at the folder listing, where a forgotten temporary would show. add answers at once
// whether a file was taken; the outcome of a taken file comes later, from commit. Tests that
// depend on how temporaries are named run once for each entry here. Those that need a signal or a
// lowered descriptor limit fork, so that the test process itself is spared.
constexpr TemporaryName kNamings[] = {TemporaryName::NoneWhereOffered, TemporaryName::Hidden};

const char* label(TemporaryName naming) {
    return naming == TemporaryName::Hidden ? "hidden temporaries" : "unnamed temporaries";
}

// A view of the string's bytes, not a copy: the string has to live at least until the call that
// receives the view returns.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct stat statOf(const std::string& path) {
    // lstat looks at a link itself and not at where it leads. Starting from zeros, a failed call
    // yields mode 0, which no expectation here accepts.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Adding 100 keeps the number at three digits, so the names sort in the order of i and a list
// built in a loop can be compared directly with a sorted folder listing.
std::string nameOf(int i) {
    return "F" + std::to_string(100 + i) + ".BMP";
}

/// A name a writer that no longer runs left behind.
std::string abandonedName() {
    // The child ends at once and is waited for, so its process number belongs to no running writer
    // when it goes into the name. It leaves through _exit, which skips the exit handlers and
    // buffered output inherited from the test.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return ".pixva-" + std::to_string(child) + "-0badf00d";
}

class Batch : public ::testing::Test {
  protected:
    /// What each file's `done` said, by file name, and the order in which they spoke.
    ReplacingBatch::Done recorder(const std::string& name) {
        // The name is captured by copy because the callback runs at commit, when the caller's
        // string may be gone. Outcomes are collected in a list instead of a flag, so a file
        // reported twice shows as two entries.
        return [this, name](bool written) {
            outcomes[name].push_back(written);
            order.push_back(name);
            // Told only once the file is there under its name, complete.
            if (written) {
                EXPECT_EQ(readFileText(dir.file(name)), "new " + name);
            }
        };
    }
    // Keeps the bytes in `contents` under the file's name and passes a view of them. The text is
    // the one recorder() expects to find, so a file added with other bytes must not go through
    // recorder() unless it is meant to fail.
    bool add(ReplacingBatch& batch, const std::string& name) {
        contents[name] = "new " + name;
        return batch.add(dir.file(name), bytesOf(contents[name]), recorder(name));
    }

    TempDir dir;
    std::map<std::string, std::string> contents; // what each file was given
    std::map<std::string, std::vector<bool>> outcomes;
    std::vector<std::string> order;
};

TEST_F(Batch, MoreFilesThanItHoldsAreCommittedInTurnsAndEachReportedOnce) {
    for (const TemporaryName naming : kNamings) {
        SCOPED_TRACE(label(naming));
        outcomes.clear();
        order.clear();
        // Half of the targets exist, each with its own mode, which the new file keeps.
        std::map<std::string, mode_t> modes;
        // Six of the eleven targets exist beforehand: numbers 0, 4 and 8 with mode 0600, and 2, 6
        // and 10 with 0640. Two different modes rule out that one fixed mode passes by chance.
        for (int i = 0; i < 11; i += 2) {
            writeTextFile(dir.file(nameOf(i)), "old");
            modes[nameOf(i)] = i % 4 == 0 ? 0600 : 0640;
            ::chmod(dir.file(nameOf(i)).c_str(), modes[nameOf(i)]);
        }
        ReplacingBatch batch(naming, 4);
        std::vector<std::string> added;
        for (int i = 0; i < 11; ++i) {
            ASSERT_TRUE(add(batch, nameOf(i)));
            added.push_back(nameOf(i));
            // Holds after every add, so the fifth file can be taken only once earlier ones have
            // given up their places.
            EXPECT_LE(batch.pending(), 4u);
        }
        EXPECT_TRUE(batch.commit());
        EXPECT_EQ(batch.pending(), 0u);
        // The callbacks come in the order of the adds, even though the files were written in
        // several turns.
        EXPECT_EQ(order, added);
        for (const std::string& name : added) {
            EXPECT_EQ(outcomes[name], std::vector<bool>{true}) << name;
            EXPECT_EQ(readFileText(dir.file(name)), "new " + name);
            struct stat st {};
            ::stat(dir.file(name).c_str(), &st);
            // Modes are compared just for targets that existed; the mode of a new file depends on
            // the umask of the test run.
            if (modes.contains(name)) {
                EXPECT_EQ(st.st_mode & 07777, modes[name]) << name;
            }
        }
        // The listing has to match exactly, so a temporary left by any of the turns fails the
        // test.
        EXPECT_EQ(filesIn(dir.path()), added);
        for (const std::string& name : added)
            fs::remove(dir.file(name));
    }
}

TEST_F(Batch, AFileThatCannotBeWrittenFailsAloneAndItsTargetStays) {
    const std::string big(100000, 'b');
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> prepare;
        std::size_t sizeLimit; // 0: none
    };
    // Each `prepare` puts something at the target of file 3 that makes the write fail. It runs
    // anew in every round, because the folder is emptied at the end of each.
    const Case cases[] = {
        {"read-only target", nameOf(3),
         [&] {
             writeTextFile(dir.file(nameOf(3)), "old");
             ::chmod(dir.file(nameOf(3)).c_str(), 0444);
         },
         0},
        {"a folder of the name", nameOf(3), [&] { fs::create_directory(dir.file(nameOf(3))); }, 0},
        {"disk full", nameOf(3), [&] { writeTextFile(dir.file(nameOf(3)), "old"); }, 4096},
    };
    for (const TemporaryName naming : kNamings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << label(naming) << ", " << c.what);
            outcomes.clear();
            c.prepare();
            // Taken after `prepare`, so the old target, or the folder in its place, counts as
            // something that has to remain.
            const auto before = filesIn(dir.path());
            bool refused = false;
            {
                // Declared before the batch and therefore destroyed after it: the limit covers all
                // the batch does, and is gone before the checks below.
                std::optional<FileSizeLimit> limit;
                // With 4096 bytes allowed, the 100000 bytes of `big` cannot be written, while the
                // other files, of 12 bytes each, fit easily.
                if (c.sizeLimit != 0)
                    limit.emplace(c.sizeLimit);
                ReplacingBatch batch(naming, 4);
                for (int i = 0; i < 7; ++i) {
                    if (nameOf(i) == c.name) {
                        // File 3 comes in the middle on purpose: files are already waiting before
                        // it and more follow, and the refusal must harm neither.
                        refused = !batch.add(dir.file(c.name), bytesOf(big), recorder(c.name));
                        continue;
                    }
                    ASSERT_TRUE(add(batch, nameOf(i)));
                }
                // A refused file was never part of the batch, so commit still reports success.
                EXPECT_TRUE(batch.commit());
            }
            EXPECT_TRUE(refused);
            EXPECT_FALSE(outcomes.contains(c.name)); // refused at once, never reported later
            EXPECT_EQ(outcomes.size(), 6u);
            for (const auto& [name, said] : outcomes)
                EXPECT_EQ(said, std::vector<bool>{true}) << name;
            // In the folder case there is no old text to read; the listing below shows that the
            // folder is still there.
            if (fs::is_regular_file(dir.file(c.name))) {
                EXPECT_EQ(readFileText(dir.file(c.name)), "old");
            }
            // What was there before plus the six new files, sorted the way the listing is.
            std::vector<std::string> expected = before;
            for (int i = 0; i < 7; ++i)
                if (nameOf(i) != c.name)
                    expected.push_back(nameOf(i));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(filesIn(dir.path()), expected);
            fs::permissions(dir.file(c.name), fs::perms::owner_all, fs::perm_options::add);
            for (const std::string& name : filesIn(dir.path()))
                fs::remove_all(dir.file(name));
        }
    }
}

TEST_F(Batch, DroppedOrKilledBeforeTheCommitTheOldFilesStayAndNoTemporaryRemains) {
    for (const TemporaryName naming : kNamings) {
        for (const char* how : {"dropped", "SIGKILL", "SIGTERM", "SIGQUIT"}) {
            SCOPED_TRACE(testing::Message() << label(naming) << ", " << how);
            outcomes.clear();
            for (int i = 0; i < 3; ++i)
                writeTextFile(dir.file(nameOf(i)), "old");
            // As a std::string, so that the comparisons below look at the text and not at
            // pointers.
            const std::string how_ = how;
            if (how_ == "dropped") {
                {
                    // Room for 8 with 6 files added, so no turn is committed early and every new
                    // file is still waiting when the batch goes out of scope.
                    ReplacingBatch batch(naming, 8);
                    for (int i = 0; i < 6; ++i)
                        ASSERT_TRUE(add(batch, nameOf(i)));
                }
                EXPECT_TRUE(outcomes.empty());
            } else {
                // The child has its own copy of the test object, so what it records in `contents`
                // or `outcomes` does not reach the parent. The parent can judge by the folder
                // alone.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    const rlimit noCore{0, 0}; // SIGQUIT would leave a core file in the folder
                    ::setrlimit(RLIMIT_CORE, &noCore);
                    ReplacingBatch batch(naming, 8);
                    for (int i = 0; i < 6; ++i)
                        if (!add(batch, nameOf(i)))
                            ::_exit(3);
                    ::raise(how_ == "SIGKILL" ? SIGKILL : how_ == "SIGQUIT" ? SIGQUIT : SIGTERM);
                    ::_exit(4);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                // An exit code here means the child was not ended by the signal: 3 if a file was
                // refused, 4 if the process survived raise().
                ASSERT_TRUE(WIFSIGNALED(status)) << status;
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(readFileText(dir.file(nameOf(i))), "old");
            // Only SIGKILL may leave names behind: hidden ones of its process, which the next
            // writer in the folder removes.
            if (naming == TemporaryName::Hidden && how_ == "SIGKILL") {
                ReplacingBatch next(naming);
                EXPECT_TRUE(add(next, "NEXT.BMP"));
                EXPECT_TRUE(next.commit());
                // Removed so that one expected listing serves every way of ending.
                fs::remove(dir.file("NEXT.BMP"));
            }
            // Files 3 to 5 had no old version, so nothing under their names may appear. For
            // SIGTERM and SIGQUIT no later writer has cleaned up, so the hidden temporaries must
            // be gone by the time the process has ended.
            EXPECT_EQ(filesIn(dir.path()),
                      (std::vector<std::string>{nameOf(0), nameOf(1), nameOf(2)}));
        }
    }
}

TEST_F(Batch, DroppedAfterItWroteSomeFilesTheOthersGoAndNoneIsTold) {
    {
        ReplacingBatch batch(TemporaryName::NoneWhereOffered, 2);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(add(batch, nameOf(i)));
    }
    // The first two were written when the third came; their outcome is told only by commit().
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(readFileText(dir.file(nameOf(0))), "new " + nameOf(0));
    EXPECT_EQ(readFileText(dir.file(nameOf(1))), "new " + nameOf(1));
    // The third file was still waiting and had no old version, so neither its name nor a temporary
    // may remain.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{nameOf(0), nameOf(1)}));
}

TEST_F(Batch, EachFolderIsClearedOfAbandonedTemporariesOnce) {
    fs::create_directory(dir.file("other"));
    const std::string first = abandonedName();
    writeTextFile(dir.file(first), "left by a killed writer");
    // Room for 2, so the five files below pass through several turns, and none of these may start
    // a second look at the folder.
    ReplacingBatch batch(TemporaryName::NoneWhereOffered, 2);
    ASSERT_TRUE(add(batch, nameOf(0)));
    // Gone after the first add already, before any commit.
    EXPECT_FALSE(fs::exists(dir.file(first)));
    // Left after the batch cleared the folder: this batch does not look again, however many
    // files it writes there; its folders are listed once, not once per file.
    const std::string second = abandonedName();
    writeTextFile(dir.file(second), "left meanwhile");
    for (int i = 1; i < 5; ++i)
        ASSERT_TRUE(add(batch, nameOf(i)));
    const std::string inOther = abandonedName();
    writeTextFile(dir.file("other/" + inOther), "left in another folder");
    // The first file for this folder makes the batch clear it, even though the batch has long been
    // at work elsewhere.
    ASSERT_TRUE(add(batch, "other/" + nameOf(9)));
    EXPECT_TRUE(batch.commit());
    EXPECT_TRUE(fs::exists(dir.file(second)));
    EXPECT_FALSE(fs::exists(dir.file("other/" + inOther)));
    // Five files in the first folder and one in the other, each reported.
    EXPECT_EQ(outcomes.size(), 6u);
    // The next writer clears it.
    ReplacingFile single(dir.file("ART.RES"));
    // The single file is merely opened and never committed, so the clearing happens on opening.
    EXPECT_FALSE(fs::exists(dir.file(second)));
}

// Both adds are taken and both are reported as written, because the first one did reach the target
// before the second replaced it. Committing in another order than that of the adds would leave the
// earlier bytes.
TEST_F(Batch, OneTargetTwiceEndsWithTheLaterBytes) {
    ReplacingBatch batch;
    const std::string firstBytes = "first", laterBytes = "later";
    std::vector<bool> said;
    const auto record = [&](bool written) { said.push_back(written); };
    ASSERT_TRUE(batch.add(dir.file("SAME.BMP"), bytesOf(firstBytes), record));
    ASSERT_TRUE(batch.add(dir.file("SAME.BMP"), bytesOf(laterBytes), record));
    EXPECT_TRUE(batch.commit());
    EXPECT_EQ(said, (std::vector<bool>{true, true}));
    EXPECT_EQ(readFileText(dir.file("SAME.BMP")), "later");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"SAME.BMP"});
}

TEST_F(Batch, AProcessShortOfDescriptorsStillWritesEveryFile) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Lowers the hard limit along with the soft one, which an ordinary process cannot take
        // back. This is one reason to do it in a child.
        const rlimit few{16, 16};
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
            ::_exit(90);
        ReplacingBatch batch;
        // Almost every descriptor taken by others: the batch runs out long before its bound.
        std::vector<int> taken;
        // Copies of standard input fill the table until dup fails. Three are then given back, so
        // the batch has to get by with very few descriptors for 20 files and write out waiting
        // ones to free theirs.
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken.push_back(fd);
        for (int i = 0; i < 3 && !taken.empty(); ++i, taken.pop_back())
            ::close(taken.back());
        // Goes up by one for each callback that reports success. It is read after commit() in the
        // last condition, since the last files are not reported earlier.
        int written = 0;
        for (int i = 0; i < 20; ++i) {
            // This string is gone at the end of each round, long before commit, so the batch must
            // not need the bytes once add has returned.
            const std::string text = "new " + nameOf(i);
            if (!batch.add(dir.file(nameOf(i)), bytesOf(text), [&](bool ok) { written += ok; }))
                ::_exit(80 + (i % 10));
        }
        ::_exit(batch.commit() && written == 20 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit code tells where the child failed: 90 for the limit, 80 to 89 for a refused file by
    // its last digit, 1 for the commit or the count.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        expected.push_back(nameOf(i));
        EXPECT_EQ(readFileText(dir.file(nameOf(i))), "new " + nameOf(i));
    }
    EXPECT_EQ(filesIn(dir.path()), expected);
}

TEST_F(Batch, AFileThatAppearsBeforeTheCommitIsReplaced) {
    for (const TemporaryName naming : kNamings) {
        SCOPED_TRACE(label(naming));
        outcomes.clear();
        // Clears away what the previous naming left, so that the target does not exist at the add.
        // In the first round there is nothing to remove, which is no error.
        fs::remove(dir.file(nameOf(0)));
        ReplacingBatch batch(naming);
        ASSERT_TRUE(add(batch, nameOf(0)));
        // The target comes into being between add and commit. Replacing is the default, so this
        // file gives way and the commit still succeeds.
        writeTextFile(dir.file(nameOf(0)), "written meanwhile");
        EXPECT_TRUE(batch.commit());
        EXPECT_EQ(outcomes[nameOf(0)], std::vector<bool>{true});
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{nameOf(0)});
    }
}

TEST_F(Batch, UnderKeepAnExistingFileStaysAlsoOneThatAppearsBeforeTheCommit) {
    for (const TemporaryName naming : kNamings) {
        SCOPED_TRACE(label(naming));
        outcomes.clear();
        const std::string name = nameOf(0);
        writeTextFile(dir.file(name), "there before");
        ReplacingBatch batch(naming);
        // Keep is checked at the add: the target exists, so the file is refused at once and its
        // callback is never called. The single `false` expected further down confirms that.
        EXPECT_FALSE(batch.add(dir.file(name), bytesOf("new"), recorder(name),
                               ReplacingBatch::Existing::Keep));
        fs::remove(dir.file(name));
        contents[name] = "new " + name;
        ASSERT_TRUE(batch.add(dir.file(name), bytesOf(contents[name]), recorder(name),
                              ReplacingBatch::Existing::Keep));
        writeTextFile(dir.file(name), "written meanwhile");
        // Keep is checked again when the file is put in place. This time the file had been taken,
        // so the failure shows in commit's result and in the callback.
        EXPECT_FALSE(batch.commit());
        EXPECT_EQ(outcomes[name], std::vector<bool>{false});
        EXPECT_EQ(readFileText(dir.file(name)), "written meanwhile");
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{name});
        fs::remove(dir.file(name));
    }
}

TEST_F(Batch, ASymbolicLinkIsFollowedAndStays) {
    fs::create_directory(dir.file("store"));
    writeTextFile(dir.file("store/" + nameOf(0)), "old");
    // The link is relative and so resolves from the folder it stands in.
    fs::create_symlink("store/" + nameOf(0), dir.file(nameOf(0)));
    ReplacingBatch batch;
    const std::string text = "new " + nameOf(0);
    ASSERT_TRUE(batch.add(dir.file(nameOf(0)), bytesOf(text), {}));
    EXPECT_TRUE(batch.commit());
    // By default the bytes go to the file the link names. Were the link itself replaced, the file
    // in the store would keep its old text.
    EXPECT_TRUE(fs::is_symlink(dir.file(nameOf(0))));
    EXPECT_EQ(readFileText(dir.file("store/" + nameOf(0))), text);
    // The store must hold nothing but the file, as a temporary might have been made there.
    EXPECT_EQ(filesIn(dir.file("store")), std::vector<std::string>{nameOf(0)});
}

TEST_F(Batch, UnderReplaceALinkAtTheTargetIsReplacedAndWhereItLeadsStaysUnchanged) {
    fs::create_directories(dir.file("outside/folder"));
    fs::create_directory(dir.file("out"));
    writeTextFile(dir.file("outside/victim.txt"), "victim");
    writeTextFile(dir.file("outside/folder/kept.txt"), "kept");
    const std::string target = dir.file("out/" + nameOf(0));
    // The links stand in `out` and lead to its neighbour `outside`. Following the dangling one
    // would create a file there, which the listing of `outside` would show.
    const struct {
        const char* what;
        const char* to;
    } links[] = {
        {"to a file outside", "../outside/victim.txt"},
        {"dangling", "../outside/created.bmp"},
        {"to a folder", "../outside/folder"},
    };
    const std::string text = "new " + nameOf(0);
    // Each writer, told to replace a link: the batch, the batch under Keep, the single file.
    const struct {
        const char* what;
        bool replaces;
        std::function<bool(TemporaryName)> write;
    } writers[] = {
        {"batch", true,
         [&](TemporaryName naming) {
             ReplacingBatch batch(naming, 4, LinkAtTarget::Replace);
             return batch.add(target, bytesOf(text), {}) && batch.commit();
         }},
        {"batch, keeping what exists", false,
         [&](TemporaryName naming) {
             // Under Keep a link counts as something that exists, even if it leads nowhere, so
             // this writer has to report failure and leave the link alone.
             ReplacingBatch batch(naming, 4, LinkAtTarget::Replace);
             return batch.add(target, bytesOf(text), {}, ReplacingBatch::Existing::Keep) &&
                    batch.commit();
         }},
        {"single file", true,
         [&](TemporaryName naming) {
             // The stream is used only after isOpen() has agreed, and commit() runs only if the
             // text was written.
             ReplacingFile file(target, naming, LinkAtTarget::Replace);
             return file.isOpen() && file.stream().writeText(text) && file.commit();
         }},
    };
    // Fixes the mode a new file gets, 0666 without 022 being 0644, whatever the umask of the test
    // run. The old mask is put back at the end because it belongs to the whole process.
    const mode_t mask = ::umask(022);
    for (const TemporaryName naming : kNamings) {
        for (const auto& writer : writers) {
            for (const auto& link : links) {
                SCOPED_TRACE(testing::Message()
                             << label(naming) << ", " << writer.what << ", link " << link.what);
                // Removes the link or file at the target itself; fs::remove does not follow links,
                // so the files outside are not touched by the preparation.
                fs::remove(target);
                fs::create_symlink(link.to, target);
                EXPECT_EQ(writer.write(naming), writer.replaces);
                if (writer.replaces) {
                    EXPECT_FALSE(fs::is_symlink(target));
                    EXPECT_EQ(readFileText(target), text);
                    // Read through lstat, so this is the mode of the new file in `out`. It is that
                    // of a fresh file and is not taken from where the link led.
                    EXPECT_EQ(statOf(target).st_mode & 07777, 0644u);
                } else {
                    EXPECT_TRUE(fs::is_symlink(target));
                    // The link must also still lead to the same place, not just be some link.
                    EXPECT_EQ(fs::read_symlink(target), link.to);
                }
                EXPECT_EQ(readFileText(dir.file("outside/victim.txt")), "victim");
                EXPECT_EQ(filesIn(dir.file("outside")),
                          (std::vector<std::string>{"folder", "victim.txt"}));
                EXPECT_EQ(filesIn(dir.file("outside/folder")),
                          std::vector<std::string>{"kept.txt"});
                // One name only, so no writer has left a temporary beside the target, whether it
                // succeeded or refused.
                EXPECT_EQ(filesIn(dir.file("out")), std::vector<std::string>{nameOf(0)});
            }
        }
    }
    ::umask(mask);
}

} // namespace
} // namespace pixva::test
