// SPDX-License-Identifier: GPL-3.0-or-later
// An archive whose rows repeat a name, or point several rows at one block: export writes each
// name once and names every repeat.

#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace pixva::test {
namespace {

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

/// Two blocks of one name, and rows 3 to 5 aliases of the block of row 2.
std::vector<std::uint8_t> repeatedNames(ResourceFixture& fixture) {
    fixture.images = {patternImage("HAUS", 3, 2, 1), patternImage("HAUS", 5, 4, 2),
                      patternImage("BAUM", 4, 4, 3)};
    fixture.countOverride = 6;
    auto bytes = fixture.bytes();
    for (std::size_t row = 3; row < 6; ++row) {
        DirectoryEntry alias{static_cast<std::uint16_t>(row + 1), makeName("BAUM"),
                             fixture.offsetOf(2)};
        const auto entry = alias.encode();
        std::copy(entry.begin(), entry.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(kDirectoryOffset + 16 * row));
    }
    return bytes;
}

TEST_F(CliTest, ExportWritesEachNameOnceAndNamesTheRepeats) {
    ResourceFixture fixture;
    writeFileBytes(work.file("DUP.RES"), repeatedNames(fixture));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::size_t haus, baum; // repeats named
    } const cases[] = {
        {"every image", {"export", "DUP.RES"}, 1, 3},
        {"named twice", {"export", "DUP.RES", "BAUM", "baum", "HAUS"}, 0, 1},
        {"as PNG into a folder", {"export", "DUP.RES", "-o", "out", "--png"}, 1, 3},
    };
    std::filesystem::create_directory(work.file("out"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(countOf(run.err, "Bild HAUS nicht exportiert: doppelter Name!"), c.haus);
        EXPECT_EQ(countOf(run.err, "Bild BAUM nicht exportiert: doppelter Name!"), c.baum);
        EXPECT_EQ(countOf(run.err, ".bmp exportiert!") + countOf(run.err, ".png exportiert!"), 2u)
            << run.err;
    }
    // The first block of a name is the one written.
    const auto haus = readFileBytes(work.file("HAUS.bmp"));
    EXPECT_EQ(haus.size(), 1078u + 4 * 2);
    EXPECT_EQ(readFileBytes(work.file("BAUM.bmp")).size(), 1078u + 4 * 4);
}

TEST_F(CliTest, ExportOfDistinctNamesStaysSuccessful) {
    ResourceFixture fixture;
    fixture.images = {patternImage("HAUS", 3, 2, 1), patternImage("haus", 5, 4, 2)};
    fixture.write(work.file("TWO.RES"));
    const CliRun run = cli({"export", "TWO.RES"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(countOf(run.err, "doppelter Name"), 0u);
}

} // namespace
} // namespace pixva::test
