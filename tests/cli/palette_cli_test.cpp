// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli palette over several names: when one image cannot be given its number, the message
// tells what happened to the images before it.

#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixva::test {
namespace {

class PaletteNames : public CliTest {
  protected:
    PaletteNames() {
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 4, 2),
                          patternImage("TURM", 2, 2)};
    }
    /// BAUM's row points at a block that carries another name: it reads as a changed file.
    void writeArchive() const {
        std::vector<std::uint8_t> bytes = fixture.bytes();
        bytes.at(fixture.offsetOf(1)) = 'X';
        writeFileBytes(resource(), bytes);
    }
    std::string resource() const { return work.file("GAME.RES"); }
    std::uint16_t paletteOf(std::size_t image) const {
        return storedPaletteNumber(readFileBytes(resource()), fixture.offsetOf(image));
    }
    ResourceFixture fixture;
};

TEST_F(PaletteNames, AnImageThatCannotBeAssignedIsNamedWithWhatWasWrittenBeforeIt) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string said;    // on stderr
        std::string unsaid;  // never on stderr
        std::uint16_t first; // HAUS's palette afterwards
    } const cases[] = {
        {"the refused image first: nothing was written",
         {"BAUM", "HAUS"},
         "GAME.RES has changed since it was read; nothing was written\n",
         "keep their palette",
         0},
        {"an image assigned before it",
         {"HAUS", "BAUM", "TURM"},
         "GAME.RES has changed since it was read; BAUM and the images after it keep their "
         "palette\n",
         "nothing was written",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeArchive();
        std::vector<std::string> args{"palette", "GAME.RES", "7"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        const CliRun run = cli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(c.unsaid), std::string::npos) << run.err;
        EXPECT_EQ(paletteOf(0), c.first);
        EXPECT_EQ(paletteOf(1), 0);
        EXPECT_EQ(paletteOf(2), 0);
    }
}

} // namespace
} // namespace pixva::test
