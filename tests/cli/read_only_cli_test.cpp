// SPDX-License-Identifier: GPL-3.0-or-later
// Every command that only reads a resource works when the resource lies on a read-only file
// system; the one that writes into it refuses with the load message and changes nothing.

#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace pixva::test {
namespace {

class ReadOnlyResource : public CliTest {
  protected:
    ReadOnlyResource() {
        std::filesystem::create_directory(shelf);
        fixture.images = {patternImage("HAUS", 8, 4, 1), patternImage("BAUM", 3, 2, 2)};
        fixture.write(resource);
    }

    /// pixva-cli -C work ARGS in a mount namespace of its own where `shelf` is read-only;
    /// status -1 when this machine offers no such namespace.
    CliRun readOnlyCli(std::vector<std::string> args) const {
        std::vector<std::string> all{
            "-Urm", "sh",
            "-c",   "mount --bind -o ro \"$0\" \"$0\" || exit 99; exec \"$@\"",
            shelf,  PIXVA_BINARY_DIR "/pixva-cli",
            "-C",   work.path()};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("/usr/bin/unshare", all, scratch.path());
    }

    void skipWithoutReadOnlyMounts() {
        const CliRun probe = readOnlyCli({"--version"});
        if (probe.status != 0)
            GTEST_SKIP() << "no mount namespace for a read-only file system: " << probe.err;
    }

    std::string shelf = work.file("shelf");
    std::string resource = shelf + "/ART.RES";
    ResourceFixture fixture;
};

TEST_F(ReadOnlyResource, ReadersWork) {
    skipWithoutReadOnlyMounts();
    struct Case {
        std::vector<std::string> args;
        const char* expected; // on stdout
    };
    const Case cases[] = {
        {{"list", resource}, "BAUM"},
        {{"list", "--json", resource}, "\"BAUM\""},
        {{"report", resource}, "Pixel:    32  X:   8  Y:   4"},
        {{"export", resource, "HAUS"}, ""},
        {{"show", resource, "BAUM", "--png", work.file("baum.png")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const CliRun run = readOnlyCli(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
    }
    EXPECT_TRUE(std::filesystem::exists(work.file("HAUS.bmp")));
    EXPECT_TRUE(std::filesystem::exists(work.file("baum.png")));
}

TEST_F(ReadOnlyResource, APaletteAssignmentFailsWithTheLoadMessageAndChangesNothing) {
    skipWithoutReadOnlyMounts();
    const auto before = readFileBytes(resource);
    const CliRun run = readOnlyCli({"palette", resource, "4", "HAUS"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Resource konnte nicht"), std::string::npos) << run.err;
    EXPECT_EQ(readFileBytes(resource), before);
}

} // namespace
} // namespace pixva::test
