// SPDX-License-Identifier: GPL-3.0-or-later
// Every command that only reads a resource works when the resource lies on a read-only file
// system; the one that writes into it refuses with the load message and changes nothing.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/image_tools.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace pixva::test {
namespace {

class ReadOnlyResource : public CliTest {
  protected:
    ReadOnlyResource() {
        std::filesystem::create_directory(shelf);
        fixture.images = {patternImage("HAUS", 8, 4, 1), patternImage("BAUM", 3, 2, 2)};
        fixture.write(resource);
    }

    // The decision to skip is made here: a skip in a function the test body calls would only
    // leave that function, and the body would run on and fail.
    void SetUp() override {
        unshare_ = findProgram("unshare").value_or("");
        if (unshare_.empty())
            GTEST_SKIP() << "unshare is not installed";
        const CliRun probe = readOnlyCli({"--version"});
        if (probe.status != 0)
            GTEST_SKIP() << "no mount namespace for a read-only file system: " << probe.err;
    }

    /// pixva-cli -C work ARGS in a mount namespace of its own where `shelf` is read-only.
    CliRun readOnlyCli(std::vector<std::string> args) const {
        std::vector<std::string> all{
            "-Urm", "sh",
            "-c",   "mount --bind -o ro \"$0\" \"$0\" || exit 99; exec \"$@\"",
            shelf,  PIXVA_BINARY_DIR "/pixva-cli",
            "-C",   work.path()};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram(unshare_, all, scratch.path());
    }

    std::string shelf = work.file("shelf");
    std::string resource = shelf + "/ART.RES";
    ResourceFixture fixture;

  private:
    std::string unshare_;
};

TEST_F(ReadOnlyResource, ReadersWork) {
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
    const auto before = readFileBytes(resource);
    const CliRun run = readOnlyCli({"palette", resource, "4", "HAUS"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Resource konnte nicht"), std::string::npos) << run.err;
    EXPECT_EQ(readFileBytes(resource), before);
}

// Where no mount namespace can be made, the read-only tests say so and pass as skipped: run
// again in a child with an unshare first on PATH that fails as a locked-down machine's does.
TEST(ReadOnlyResourceSkip, AFailingUnshareSkipsTheReadOnlyTests) {
    TempDir bin;
    TempDir scratch;
    const std::string fake = bin.file("unshare");
    writeTextFile(fake, "#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\n"
                        "exit 1\n");
    ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const CliRun run = runProgram("/usr/bin/env",
                                  {"PATH=" + bin.path() + ":" + (path ? path : "/usr/bin:/bin"),
                                   self, "--gtest_filter=ReadOnlyResource.*"},
                                  scratch.path());
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* test :
         {"ReadersWork", "APaletteAssignmentFailsWithTheLoadMessageAndChangesNothing"})
        EXPECT_NE(run.out.find(std::string("[  SKIPPED ] ReadOnlyResource.") + test),
                  std::string::npos)
            << test << "\n---\n"
            << run.out;
    EXPECT_EQ(run.out.find("FAILED"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("unshare failed: Operation not permitted"), std::string::npos)
        << "the reason is given\n---\n"
        << run.out;
}

} // namespace
} // namespace pixva::test
