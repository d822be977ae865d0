// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli header and report, run as the real binary.

#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace pixva::test {
namespace {

// The report ends its lines with line feed and then carriage return, in that order. The tests
// compare whole outputs, so spacing and line ends count.
const std::string kReportHead =
    "################# PixelVaultMaker V2.20  Resourcen-Info #################\n\r\n\r"
    "Resourcen-Name: OUT.RES   Anzahl Bilder: 2\n\r\n\r";
// 64000 is 320 * 200. BAUM's offset below is 64026 higher: the pixels of HAUS and 26 bytes more.
const std::string kHausLine =
    "Nr.:   1      HAUS  Offs:     71702  Pal:0  Pixel: 64000  X: 320  Y: 200\n\r";
const std::string kBaumLine =
    "Nr.:   2      BAUM  Offs:    135728  Pal:3  Pixel:     6  X:   3  Y:   2\n\r";

// Writes a fresh OUT.RES for each test, since googletest makes a new fixture object every time. A
// test that replaces the file does not affect the next one.
class CliHeaderReport : public CliTest {
  protected:
    CliHeaderReport() {
        fixture.images = {patternImage("HAUS", 320, 200), patternImage("BAUM", 3, 2)};
        // A number other than the first image's, so that the report has to show the palette of
        // each row: Pal:0 and Pal:3.
        fixture.images[1].paletteNumber = 3;
        fixture.write(work.file("OUT.RES"));
    }
    // The variable belongs to the whole test process and would reach later tests. Clearing it here
    // also covers a test that an ASSERT ended early.
    ~CliHeaderReport() override { unsetenv("PIXVA_PRINTER"); }

    ResourceFixture fixture;
};

TEST_F(CliHeaderReport, HeaderWritesPixvaHInTheDirectory) {
    const CliRun run = cli({"header", "OUT.RES"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFileText(work.file("pixva.h"));
    EXPECT_NE(text.find("const WORD SPRITE_NUM=2;\r\n"), std::string::npos);
    EXPECT_NE(text.find("enum{\r\n       HAUS,\r\n       BAUM,\r\n    };\r\n#endif\r\n"),
              std::string::npos);
    EXPECT_NE(run.err.find("wurde erstellt!"), std::string::npos) << run.err;

    // A missing or an extra argument is a usage error, 2. A resource that is not there is a failed
    // command, 1.
    EXPECT_EQ(cli({"header"}).status, 2);
    EXPECT_EQ(cli({"header", "OUT.RES", "MORE"}).status, 2);
    EXPECT_EQ(cli({"header", "MISSING.RES"}).status, 1);
}

TEST_F(CliHeaderReport, ModernHeaderRefusesWhatTheListingRefusesAndNothingElse) {
    struct Case {
        const char* what;
        std::uint16_t rowPadding;
        std::uint16_t paletteNumber;
        int status; // of header --modern, the same as of list
    } const cases[] = {
        {"sound", 0, 3, 0},
        // The pixels read as they are; only the export needs the padding.
        {"row padding 4", 4, 3, 0},
        {"palette number 10", 0, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, so the padding or palette number of one case does not carry over into
        // the next.
        ResourceFixture f = fixture;
        f.images[1].rowPadding = c.rowPadding;
        f.images[1].paletteNumber = c.paletteNumber;
        f.write(work.file("OUT.RES"));
        // Removes the header of the case before, so that the file's existence tells about this
        // run. Removing a file that is not there is no error.
        std::filesystem::remove(work.file("game.h"));
        EXPECT_EQ(cli({"list", "OUT.RES"}).status, c.status);
        const CliRun run = cli({"header", "OUT.RES", "--modern", "-o", "game.h"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(std::filesystem::exists(work.file("game.h")), c.status == 0);
    }
}

TEST_F(CliHeaderReport, ReportPrintsAllOrTheNamedImagesOnStdout) {
    const CliRun all = cli({"report", "OUT.RES"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, kReportHead + kHausLine + kBaumLine);

    const CliRun named = cli({"report", "OUT.RES", "baum"});
    // The name is given in small letters and still finds BAUM.
    ASSERT_EQ(named.status, 0) << named.err;
    // The head still counts both images and BAUM keeps number 2, though one row is printed.
    EXPECT_EQ(named.out, kReportHead + kBaumLine);

    const CliRun unknown = cli({"report", "OUT.RES", "BAUM", "NOPE"});
    EXPECT_EQ(unknown.status, 1);
    // BAUM exists, yet nothing is printed: one unknown name stops the report before its first
    // line.
    EXPECT_EQ(unknown.out, "");
}

TEST_F(CliHeaderReport, PrintSendsTheSameBytesToThePrinter) {
    const std::string printed = scratch.file("printer.out");
    // The child process inherits the variable, so an ordinary file stands in for the printer and
    // can be read back.
    setenv("PIXVA_PRINTER", printed.c_str(), 1);
    const CliRun run = cli({"report", "OUT.RES", "--print"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFileText(printed), kReportHead + kHausLine + kBaumLine);
    EXPECT_NE(run.err.find("Resource wird gedruckt!"), std::string::npos);

    // The folder in this path does not exist, so the file cannot be created there and the printer
    // counts as not ready.
    const std::string nowhere = scratch.file("missing/printer.out");
    setenv("PIXVA_PRINTER", nowhere.c_str(), 1);
    const CliRun notReady = cli({"report", "OUT.RES", "--print"});
    EXPECT_EQ(notReady.status, 1);
    EXPECT_NE(notReady.err.find("Drucker nicht bereit!"), std::string::npos) << notReady.err;
}

} // namespace
} // namespace pixva::test
