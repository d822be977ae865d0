// SPDX-License-Identifier: GPL-3.0-or-later
// What the batch tool says and returns: every case a script relies on, with the files each
// one must leave behind.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace pixva::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs the tool once for each row of a table and checks what a calling script would see: exit
// status, texts on stderr and stdout, and the files left behind. A row's setUp fills a new folder,
// the tool then runs with -C on that folder, and check, where there is one, inspects the folder
// afterwards. These four bytes stand in for an earlier archive. Finding them unchanged shows that
// a failed build did not touch its target.
const Bytes kOldArchive{1, 2, 3, 4};
// 26 + 60 = 86 characters, far more than a DOS 8.3 name could hold.
const std::string kLongFolder = "a-folder-with-a-long-name-" + std::string(60, 'x');

// errHas and outHas are texts that must occur somewhere in the stream, so an empty list demands
// nothing of it. setUp must be set, as it is called without a test; check may be null.
struct Case {
    const char* label;
    std::function<void(const TempDir&)> setUp;
    std::vector<std::string> args; // after -C work
    int status;
    std::vector<std::string> errHas;
    std::vector<std::string> outHas;
    std::function<void(const TempDir&)> check;
};

// One bitmap that can be packed and three files refused for different reasons: no bitmap at all,
// too wide at 400 pixels, and 24 bits per pixel. The counts 1 and 3 in the expected closing lines
// come from here.
void goodAndBad(const TempDir& work) {
    writeBitmap(work.file("A.BMP"), {.width = 3, .height = 2, .seed = 1});
    writeTextFile(work.file("T1.BMP"), "text");
    writeBitmap(work.file("W.BMP"), {.width = 400, .height = 2});
    writeBitmap(work.file("D.BMP"), {.width = 4, .height = 4, .biBitCount = 24});
}

// Nothing here can be packed, so a build has no images and must leave OUT.RES alone.
void onlyBad(const TempDir& work) {
    writeTextFile(work.file("T1.BMP"), "text");
    writeFileBytes(work.file("OUT.RES"), kOldArchive);
}

void expectOldArchive(const TempDir& work) {
    EXPECT_EQ(readFileBytes(work.file("OUT.RES")), kOldArchive);
}

TEST(CliBuildTruth, ExitStatusAndMessagesOfEveryCase) {
    const std::string closing = "1 image packed, 3 files refused (see pixva.log), 0 past the "
                                "limit\n";
    const Case cases[] = {
        {"refusals are counted on the closing line",
         goodAndBad,
         {"build", "OUT.RES"},
         0,
         {closing},
         {"OUT.RES: 1 image\n"},
         nullptr},
        {"--strict keeps the old archive when a file was refused",
         [](const TempDir& w) {
             // A.BMP alone would give an archive; with --strict the three refusals bring the
             // packed count down to 0 as well.
             goodAndBad(w);
             writeFileBytes(w.file("OUT.RES"), kOldArchive);
         },
         {"build", "--strict", "OUT.RES"},
         1,
         {"--strict: files were refused; OUT.RES left as it was\n",
          "0 images packed, 3 files refused (see pixva.log), 0 past the limit\n"},
         {},
         expectOldArchive},
        {"--strict builds when nothing was refused",
         [](const TempDir& w) { writeBitmap(w.file("A.BMP"), {}); },
         {"build", "OUT.RES", "--strict"},
         0,
         {"1 image packed, 0 files refused, 0 past the limit\n"},
         {},
         nullptr},
        {"no image packed leaves the old archive",
         onlyBad,
         {"build", "OUT.RES"},
         1,
         {"no image packed; OUT.RES left as it was\n", "0 images packed, 1 file refused"},
         {},
         expectOldArchive},
        {"a target that is a folder is refused before the scan",
         [](const TempDir& w) {
             goodAndBad(w);
             // A folder of the target's name cannot be replaced by a file.
             fs::create_directory(w.file("OUT.RES"));
             writeTextFile(w.file("pixva.log"), "earlier\n");
         },
         {"build", "OUT.RES"},
         1,
         {"OUT.RES cannot be written\n"},
         {},
         [](const TempDir& w) {
             // A build that scans would write a new log, so the old text shows that the target was
             // refused before that.
             EXPECT_EQ(readFileText(w.file("pixva.log")), "earlier\n");
             EXPECT_TRUE(fs::is_directory(w.file("OUT.RES")));
         }},
        {"--json lists the packed and the refused files with their reasons",
         goodAndBad,
         {"build", "OUT.RES", "--json"},
         0,
         {closing},
         {"\"packed\": [\"A.BMP\"]",
          "{\"file\": \"T1.BMP\", \"reasons\": [\"Dateikennung unbekannt!\"]}",
          "{\"file\": \"W.BMP\", \"reasons\": [\"Falsche Bildbreite: 400 Pixel breit!\"]}",
          "\"past_limit\": []"},
         nullptr},
        {"--deps writes a rule of every bitmap packed",
         [](const TempDir& w) {
             writeBitmap(w.file("A.BMP"), {});
             writeBitmap(w.file("B.BMP"), {});
             writeTextFile(w.file("T1.BMP"), "text");
         },
         {"build", "OUT.RES", "--deps", "out.d"},
         0,
         {},
         {"OUT.RES: 2 images\n"},
         [](const TempDir& w) {
             // Named from where the tool started: -C gave the folder's whole path.
             const std::string a = w.file("A.BMP"), b = w.file("B.BMP");
             // After the rule for the archive each bitmap gets an empty rule of its own. With it
             // make does not stop when a bitmap named here is deleted later. T1.BMP was refused
             // and is not listed.
             EXPECT_EQ(readFileText(w.file("out.d")),
                       w.file("OUT.RES") + ": " + a + " " + b + "\n\n" + a + ":\n\n" + b + ":\n");
         }},
        {"-- ends the options",
         [](const TempDir& w) { writeBitmap(w.file("-X.BMP"), {}); },
         {"build", "--", "-R.RES"},
         0,
         {},
         {"-R.RES: 1 image\n"},
         [](const TempDir& w) {
             // Inside a lambda a failed ASSERT leaves just the lambda, which here skips the export
             // of a resource that does not exist.
             ASSERT_TRUE(fs::exists(w.file("-R.RES")));
             TempDir scratch;
             const CliRun exported = runCli(
                 {"-C", w.path(), "export", "--force", "--", "-R.RES", "-X"}, scratch.path());
             EXPECT_EQ(exported.status, 0) << exported.err;
         }},
        {"a resource path of any length",
         [](const TempDir& w) {
             fs::create_directory(w.file(kLongFolder));
             writeBitmap(w.file("A.BMP"), {});
         },
         {"build", kLongFolder + "/OUT.RES"},
         0,
         {},
         {},
         [](const TempDir& w) {
             TempDir scratch;
             const CliRun list =
                 runCli({"-C", w.path(), "list", kLongFolder + "/OUT.RES"}, scratch.path());
             EXPECT_EQ(list.status, 0) << list.err;
         }},
        {"palette --copy without the bitmap fails",
         [](const TempDir& w) {
             writeBitmap(w.file("A.BMP"), {});
             TempDir scratch;
             ASSERT_EQ(runCli({"-C", w.path(), "build", "OUT.RES"}, scratch.path()).status, 0);
             // The archive still holds A, but --copy now has no bitmap to work with.
             fs::remove(w.file("A.BMP"));
         },
         {"palette", "OUT.RES", "3", "A", "--copy"},
         1,
         {"palette of A not copied"},
         {},
         nullptr},
        {"the resource's name is CP437 in the report",
         [](const TempDir& w) {
             writeBitmap(w.file("A.BMP"), {});
             TempDir scratch;
             // The argument is UTF-8, \xC3\xBC for the u with umlaut; the report must turn it into
             // the single CP437 byte \x81.
             ASSERT_EQ(runCli({"-C", w.path(), "build", "gr\xC3\xBCn.RES"}, scratch.path()).status,
                       0);
         },
         {"report", "gr\xC3\xBCn.RES"},
         0,
         {},
         {"Resourcen-Name: gr\x81n.RES   Anzahl Bilder: 1"},
         nullptr},
        {"files past the limit are counted and warned about",
         [](const TempDir& w) {
             // One tiny bitmap is written and then hard-linked under 4002 names, which is quicker
             // than writing 4002 files. Its own name does not end in .BMP, so it is not counted:
             // 4002 - 4000 = 2 files are left out.
             writeBitmap(w.file("SEED.DAT"), {.width = 1, .height = 1});
             for (int i = 0; i < 4002; ++i)
                 fs::create_hard_link(w.file("SEED.DAT"), w.file("P" + std::to_string(i) + ".BMP"));
         },
         {"build", "OUT.RES"},
         0,
         {"warning: 2 files were left out: a resource holds at most 4000 images (see "
          "pixva.log)\n",
          "4000 images packed, 0 files refused, 2 past the limit\n"},
         {"OUT.RES: 4000 images\n"},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir work;
        TempDir scratch;
        c.setUp(work);
        // -C goes before the command, so the row's own arguments are appended after it.
        std::vector<std::string> args{"-C", work.path()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Started in the folder too: --deps names its file from there.
        const CliRun run =
            runProgram(PIXVA_BINARY_DIR "/pixva-cli", args, scratch.path(), work.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& text : c.errHas)
            EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n---\n" << run.err;
        for (const std::string& text : c.outHas)
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n---\n" << run.out;
        // Searching from the start of the last message means that no other message may follow the
        // closing line. A target that cannot be written ends the build before any counting, so
        // that row has no such line.
        if (c.args.front() == "build") {
            // The closing line is the last on stderr.
            const auto last = run.err.rfind("pixva-cli: ", run.err.size() - 1);
            if (run.err.find("cannot be written") == std::string::npos) {
                EXPECT_NE(run.err.find("past the limit\n", last), std::string::npos) << run.err;
            }
        }
        // An empty std::function tests as false; calling it would throw.
        if (c.check)
            c.check(work);
    }
}

} // namespace
} // namespace pixva::test
