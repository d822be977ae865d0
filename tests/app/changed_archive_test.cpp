// SPDX-License-Identifier: GPL-3.0-or-later
// A resource changed on the disk after it was loaded: no command of the screen and no engine
// operation acts on it as if it were the loaded one.

#include "tests/app/app_harness.hpp"
#include "tests/support/bitmap_fixture.hpp"

#include "resource/bitmap_export.hpp"
#include "resource/palette_assignment.hpp"
#include "resource/report.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
// The byte \x84 is the a-umlaut in CP437, the screen's character set. The escape ends there
// because the "n" after it is not a hexadecimal digit.
constexpr const char* kChanged = "Resource wurde ge\x84ndert!";

/// The loaded resource, and the one put in its place: one image more, first, so that every
/// offset of the loaded directory now lies in another image.
struct TwoResources {
    TwoResources() {
        loaded = threeImages();
        replacement = loaded;
        // The new image goes first, so ROCK, row 1 of the loaded directory, is row 2 in the
        // replacement, and row 1 there is SHIP. A command that trusted its old row or offset would
        // reach the wrong image.
        replacement.images.insert(replacement.images.begin(), patternImage("NEW", 6, 1, 7));
        replacement.fillDistinctPalettes();
        // Slot 7 is the one that the typed "7" and the engine's assignments below ask for.
        replacement.palettes[7].fill(1);
    }
    ResourceFixture loaded;
    ResourceFixture replacement;
};

/// The ways another process changes the file.
struct Change {
    const char* what;
    std::function<void(const std::string& path, const ResourceFixture& replacement)> apply;
};

// The first way puts a different file under the old name, the second keeps the file and changes
// its contents. A check that relied only on the file's identity would miss the second.
const Change kChanges[] = {
    {"renamed over it",
     [](const std::string& path, const ResourceFixture& replacement) {
         replacement.write(path + ".new");
         fs::rename(path + ".new", path);
     }},
    {"rewritten in place",
     [](const std::string& path, const ResourceFixture& replacement) {
         replacement.write(path); // the same file, truncated and written again
     }},
};

TEST(ChangedArchive, NoCommandOfTheScreenActsOnAReplacedResource) {
    struct Command {
        const char* what;
        CommandCode code;
        const char* typed;
    } const commands[] = {
        {"F5", CmdPalette, "7\rn\r"}, {"F5 copy", CmdPalette, "7\rj\r"},
        {"F6", CmdPrint, "a\r"},      {"F7", CmdExport, ""},
        {"F8", CmdHeader, ""},        {"Enter", CmdShow, ""},
    };
    const TwoResources files;
    // Two changes times six commands make twelve runs, each with a fresh harness, since one run's
    // messages and files would blur the checks of the next.
    for (const Change& change : kChanges) {
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.what) + ", " + change.what);
            AppHarness h;
            h.startUp();
            h.load(files.loaded);
            // The bitmap has ROCK's size, 5 by 2, so the palette copy has a source to read. It is
            // also the file that F7 would write for ROCK, so its bytes reveal an export that went
            // ahead.
            writeBitmap(h.dir.file("ROCK.bmp"), patternBitmap(5, 2, 40));
            const auto bitmapBefore = readFileBytes(h.dir.file("ROCK.bmp"));
            h.state.focusIndex = 1;
            // The change comes after the load and before the command, so the program still holds
            // the directory of the old file.
            change.apply(h.dir.file("TEST.RES"), files.replacement);
            // Read after the change: the bytes to be preserved are those of the replacement, not
            // of the resource that was loaded.
            const auto before = readFileBytes(h.dir.file("TEST.RES"));
            h.device.pushText(command.typed);

            h.run(command.code);

            EXPECT_EQ(readFileBytes(h.dir.file("TEST.RES")), before) << "nothing written";
            EXPECT_EQ(readFileBytes(h.dir.file("ROCK.bmp")), bitmapBefore);
            // NEW exists only in the replacement, so a file of that name would mean that the
            // command had taken an image from it.
            EXPECT_FALSE(fs::exists(h.dir.file("NEW.bmp")));
            EXPECT_FALSE(fs::exists(h.dir.file("pixva.h")));
            EXPECT_TRUE(h.printer.jobs.empty());
            EXPECT_TRUE(h.display.calls.empty());
            EXPECT_TRUE(h.messageShown(1000, kChanged));
            EXPECT_TRUE(h.messageShown(1000, "Bitte neu laden (F3)."));
            // Leaving out the word's first letter, an umlaut, keeps CP437 bytes out of the search
            // text.
            EXPECT_FALSE(h.messageShown(400, "bernommen!")) << "no palette claimed taken";
        }
    }
}

// A missing file gets another message than a changed one, shown for 400 ms instead of 1000. Both
// answers to the copy question are tried, and neither may create the file again.
TEST(ChangedArchive, F5OnADeletedResourceClaimsNoPaletteTaken) {
    for (const char* typed : {"7\rn\r", "7\rj\r"}) {
        SCOPED_TRACE(typed);
        AppHarness h;
        h.startUp();
        h.load(threeImages());
        fs::remove(h.dir.file("TEST.RES"));
        h.device.pushText(typed);
        h.run(CmdPalette);
        EXPECT_FALSE(fs::exists(h.dir.file("TEST.RES")));
        EXPECT_FALSE(h.messageShown(400, "bernommen!"));
        EXPECT_TRUE(h.messageShown(400, "geladen werden!"));
    }
}

TEST(ChangedArchive, NoEngineOperationActsOnAReplacedResource) {
    struct Operation {
        const char* what;
        // True stands for the Changed result alone. An operation that failed for another reason,
        // such as a file it could not open, returns false and fails the test.
        std::function<bool(const Archive&)> refused; // true when it reported the change
    };
    const Operation operations[] = {
        {"palette",
         [](const Archive& a) {
             return assignPalette(a, {a.rows[1], 7, false, kLowResLimits}).fault ==
                    PaletteFault::Changed;
         }},
        {"palette copy",
         [](const Archive& a) {
             // The third value asks for the palette copy. ROCK.bmp is in place for it, so a
             // missing bitmap cannot be what stops the operation.
             return assignPalette(a, {a.rows[1], 7, true, kLowResLimits}).fault ==
                    PaletteFault::Changed;
         }},
        {"palette import",
         [](const Archive& a) {
             // The import takes its palette from memory and names slot 3 without any row, so only
             // a check of the resource file itself can refuse it.
             Palette grey{};
             grey.fill(30);
             return replacePalette(a, 3, grey).fault == PaletteFault::Changed;
         }},
        {"export",
         [](const Archive& a) {
             return exportImage(a, a.rows[1]).result == ExportResult::Changed;
         }},
        {"export -o",
         [](const Archive& a) {
             ExportChoices intoOut;
             // A directory of its own lets the test see a stray export by whether "out" is still
             // empty.
             intoOut.directory = "out";
             return exportImage(a, a.rows[1], intoOut).result == ExportResult::Changed;
         }},
        {"report",
         [](const Archive& a) {
             return reportText(a, {nullptr, "TEST.RES"}).fault == AccessFault::Changed;
         }},
        {"header", [](const Archive& a) { return writeCHeader(a) == HeaderFault::Changed; }},
    };
    const TwoResources files;
    for (const Change& change : kChanges) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.what) + ", " + change.what);
            // The relative names below depend on this directory being current, so it has to be
            // made first in each pass.
            TempWorkDir dir;
            fs::create_directory("out");
            files.loaded.write("TEST.RES");
            // The archive is loaded before the change and is the only thing the operation gets, so
            // it must carry what is needed to recognise its file.
            const Archive archive = loadArchive("TEST.RES").archive;
            writeBitmap("ROCK.bmp", patternBitmap(5, 2, 40));
            change.apply("TEST.RES", files.replacement);
            const auto before = readFileBytes("TEST.RES");
            EXPECT_TRUE(operation.refused(archive));
            EXPECT_EQ(readFileBytes("TEST.RES"), before);
            EXPECT_TRUE(fs::is_empty("out"));
            EXPECT_FALSE(fs::exists("NEW.bmp") || fs::exists("ROCK.bmp.png") ||
                         fs::exists("pixva.h"));
        }
    }
}

TEST(ChangedArchive, AnotherBlockAtTheRowsOffsetIsRefusedEvenInTheSameFile) {
    // The file is the one loaded, but its row points at a block of another name.
    TempWorkDir dir;
    ResourceFixture fixture = threeImages();
    fixture.write("TEST.RES");
    Archive archive = loadArchive("TEST.RES").archive;
    // This row is ROCK's with the offset of STAR. The file on the disk is untouched, so a check of
    // the file alone would let it through; the block's name has to be compared with the row's.
    NameRow wrong = archive.rows[1];
    wrong.offset = archive.rows[2].offset;
    const auto before = readFileBytes("TEST.RES");
    EXPECT_EQ(assignPalette(archive, {wrong, 7, false, kLowResLimits}).fault,
              PaletteFault::Changed);
    EXPECT_EQ(exportImage(archive, wrong).result, ExportResult::Changed);
    EXPECT_EQ(readFileBytes("TEST.RES"), before);
    // Neither the name in the row nor the name in the block may turn up as an exported file.
    EXPECT_FALSE(fs::exists("STAR.bmp") || fs::exists("ROCK.bmp"));
    // Its own row goes through, and the archive keeps finding its file afterwards.
    const PaletteReport report = assignPalette(archive, {archive.rows[1], 7, false, kLowResLimits});
    ASSERT_EQ(report.fault, PaletteFault::None);
    // The assignment has just written to the file, so the archive takes over the stamp it reported
    // in place of the one from the load. The export after it shows that the program's own write is
    // not mistaken for a foreign change.
    archive.stamp = report.stamp;
    EXPECT_EQ(exportImage(archive, archive.rows[1]).result, ExportResult::Written);
}

} // namespace
} // namespace pixva::test
