// SPDX-License-Identifier: GPL-3.0-or-later
// A sync that fails, of a written file or of its folder: the command fails and says so, the
// file whose own sync failed is not put in place, and nothing unsure is announced as written.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace pixva::test {
namespace {

// Sets up a work folder with known contents, runs the program with one chosen sync made to fail,
// and leaves the test to compare stderr and the folder with what was there before. The failure is
// asked for through environment variables of the child process, so the syncs of the test process
// itself are not touched.
class FailedSync : public CliTest {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp also keeps the test body from running, so a system without procfs
        // reports a skip and not a row of misleading failures.
        if (::access("/proc/self/fd", R_OK) != 0)
            GTEST_SKIP() << "no /proc/self/fd: the failing sync cannot tell which file it syncs";
    }

    /// OUT.RES holding IMG0, IMG1 and PIC; old files of IMG0 and IMG1's bitmaps; PIC.BMP a
    /// bitmap to build from and copy a palette from; PAL.gpl a palette file.
    void writeFiles() {
        // The test calls this again before each case, so whatever the last case exported, built or
        // assigned is put back to known bytes.
        ResourceFixture fixture;
        fixture.images = {patternImage("IMG0", 8, 4, 1), patternImage("IMG1", 8, 4, 2),
                          patternImage("PIC", 6, 3, 3)};
        fixture.write(work.file("OUT.RES"));
        // The old contents are plain text, so an exported bitmap cannot be mistaken for a file
        // that was left alone.
        writeTextFile(work.file("IMG0.bmp"), "old 0");
        writeTextFile(work.file("IMG1.bmp"), "old 1");
        writeBitmap(work.file("PIC.BMP"), patternBitmap(6, 3, 4));
        writeTextFile(work.file("PAL.gpl"), "GIMP Palette\nName: old\n#\n  8  16  24\tone\n");
    }

    /// pixva-cli -C work ARGS with the `call`-th sync of `kind` ("file" or "folder") in the work
    /// folder failing.
    CliRun cliWithFailingSync(const char* kind, int call, const std::vector<std::string>& args) {
        // Links under /proc/self/fd show resolved paths. A temporary folder reached through a
        // symbolic link would not match them under its unresolved name.
        const std::string folder = std::filesystem::canonical(work.path()).string();
        // env takes NAME=VALUE arguments up to the first other word, which is the program, and
        // sets them for that program. The two build macros must be string literals, since the
        // compiler joins them to the text beside them.
        std::vector<std::string> all{"LD_PRELOAD=" PIXVA_FAILING_SYNC_LIBRARY,
                                     "PIXVA_FAIL_SYNC_FOLDER=" + folder,
                                     std::string("PIXVA_FAIL_SYNC_KIND=") + kind,
                                     "PIXVA_FAIL_SYNC_CALL=" + std::to_string(call),
                                     PIXVA_BINARY_DIR "/pixva-cli",
                                     "-C",
                                     work.path()};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/env", all, scratch.path());
    }
};

TEST_F(FailedSync, FailsTheCommandKeepsTheOldFileAndAnnouncesNothingUnsure) {
    // Both bitmaps exist already, hence --force. IMG0 is exported first, so the second file sync
    // is IMG1's: IMG0 may be announced, IMG1 may not.
    const std::vector<std::string> exportTwo{"export", "--force", "OUT.RES", "IMG0", "IMG1"};
    struct Case {
        const char* what;
        const char* kind;
        // Counted from 1 among syncs of the same kind: with palette --copy, file sync 1 belongs to
        // the palette number and file sync 2 to the slot.
        int call;
        std::vector<std::string> args;
        std::vector<std::string> said;   // on stderr
        std::vector<std::string> unsaid; // never on stderr
        // Left empty where new bytes may already be in place, as when a build's folder sync fails
        // after the file was replaced.
        std::vector<std::string> old;    // files that keep their old bytes
    } const cases[] = {
        {"export, the second file's sync",
         "file",
         2,
         exportTwo,
         {"Bild IMG0.bmp exportiert!\n", "pixva-cli: IMG1 not exported\n"},
         {"IMG1.bmp exportiert"},
         {"IMG1.bmp", "OUT.RES"}},
        {"export, the folder's sync",
         "folder",
         1,
         exportTwo,
         {"pixva-cli: IMG0 not exported\n", "pixva-cli: IMG1 not exported\n"},
         {"exportiert"},
         {"OUT.RES"}},
        {"build, the file's sync",
         "file",
         1,
         {"build", "OUT.RES", "--no-log"},
         {"pixva-cli: OUT.RES could not be written completely; the old file stays\n"},
         {"the new file"},
         {"OUT.RES"}},
        {"build, the folder's sync",
         "folder",
         1,
         {"build", "OUT.RES", "--no-log"},
         {"pixva-cli: OUT.RES could not be written completely; the new file is in place but "
          "may not be on the disk\n"},
         {"the old file stays"},
         {}},
        {"palette number, its sync",
         "file",
         1,
         {"palette", "OUT.RES", "3", "PIC", "--copy"},
         {"pixva-cli: palette of PIC not fully assigned\n"},
         {"übernommen"},
         {}},
        {"palette slot, its sync",
         "file",
         2,
         {"palette", "OUT.RES", "3", "PIC", "--copy"},
         {"pixva-cli: palette of PIC not fully assigned\n"},
         {"übernommen"},
         {}},
        {"palette-import, the slot's sync",
         "file",
         1,
         {"palette-import", "OUT.RES", "3", "PAL.gpl"},
         {"pixva-cli: palette 3 of OUT.RES could not be written\n"},
         {},
         {}},
        {"palette-export, the file's sync",
         "file",
         1,
         {"palette-export", "OUT.RES", "0", "PAL.gpl"},
         {"pixva-cli: PAL.gpl could not be written\n"},
         {},
         {"PAL.gpl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFiles();
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> before;
        for (const std::string& name : c.old)
            before.emplace_back(name, readFileBytes(work.file(name)));

        const CliRun run = cliWithFailingSync(c.kind, c.call, c.args);
        // A failed command gives 1. A wrong command line gives 2, and must not pass for a failed
        // sync.
        EXPECT_EQ(run.status, 1) << run.err;
        for (const std::string& text : c.said)
            EXPECT_NE(run.err.find(text), std::string::npos) << text << " in\n" << run.err;
        // A run can report the failure and still announce success, so the absence of the
        // announcement is checked separately.
        for (const std::string& text : c.unsaid)
            EXPECT_EQ(run.err.find(text), std::string::npos) << text << " in\n" << run.err;
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(readFileBytes(work.file(name)), bytes) << name;
        // The exact listing also shows that no temporary file stays behind. The build cases pass
        // --no-log, so no log has to be expected here.
        EXPECT_EQ(filesIn(work.path()), (std::vector<std::string>{"IMG0.bmp", "IMG1.bmp", "OUT.RES",
                                                                  "PAL.gpl", "PIC.BMP"}));
    }
}

} // namespace
} // namespace pixva::test
