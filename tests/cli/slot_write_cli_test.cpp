// SPDX-License-Identifier: GPL-3.0-or-later
// A palette slot goes to the resource in one system call of its 768 bytes at its offset, and a
// palette number in one call per image header, so that a kill never leaves a record torn.

#include "resource/format.hpp"
#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pixva::test {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

/// One write of a traced run into the resource.
struct Write {
    std::size_t bytes = 0;
    std::uint64_t offset = 0; // of pwrite64; ~0 for a write at the file position
    bool operator==(const Write&) const = default;
};

class SlotWrite : public CliTest {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kStrace))
            GTEST_SKIP() << "strace is not installed";
        if (runProgram(kStrace, {"-f", "-o", "/dev/null", "/bin/true"}, scratch.path()).status != 0)
            GTEST_SKIP() << "strace cannot trace here (no ptrace)";
        fixture.images = {patternImage("HAUS", 3, 2), patternImage("BAUM", 5, 4, 7)};
        fixture.fillDistinctPalettes();
        fixture.write(work.file("GAME.RES"));
        writeBitmap(work.file("BAUM.bmp"), patternBitmap(5, 4, 3));
        writeTextFile(work.file("grey.gpl"), "GIMP Palette\n#\n30 30 30\n");
    }

    /// The writes into GAME.RES of pixva-cli ARGS, traced.
    std::vector<Write> writesOf(const std::vector<std::string>& args) {
        const std::string trace = scratch.file("trace");
        std::vector<std::string> all{"-f",
                                     "-y",
                                     "-e",
                                     "trace=write,pwrite64,pwritev,writev",
                                     "-o",
                                     trace,
                                     PIXVA_BINARY_DIR "/pixva-cli",
                                     "-C",
                                     work.path()};
        all.insert(all.end(), args.begin(), args.end());
        const CliRun run = runProgram(kStrace, all, scratch.path());
        EXPECT_EQ(run.status, 0) << run.err;
        static const std::regex pwrite(R"(pwrite64\(\d+<[^>]*GAME\.RES>, .*, (\d+), (\d+)\) = )");
        static const std::regex other(
            R"((write|writev|pwritev)\(\d+<[^>]*GAME\.RES>, .*\) = (\d+))");
        std::vector<Write> writes;
        std::istringstream lines(readFileText(trace));
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, pwrite))
                writes.push_back({std::stoul(m[1]), std::stoull(m[2])});
            else if (std::regex_search(line, m, other))
                writes.push_back({std::stoul(m[2]), ~std::uint64_t{0}});
        }
        return writes;
    }

    ResourceFixture fixture;
};

TEST_F(SlotWrite, EverySlotGoesOutInOneCallAtItsOffset) {
    for (std::uint64_t slot = 0; slot < kPaletteCount; ++slot) {
        SCOPED_TRACE(slot);
        const Write expected{kPaletteBytes, kPaletteBankOffset + slot * kPaletteBytes};
        EXPECT_EQ(writesOf({"palette-import", "GAME.RES", std::to_string(slot), "grey.gpl"}),
                  std::vector<Write>{expected});
        // The copy from a bitmap: the image's header, then the slot.
        const Write header{ImageHeader::kSize, fixture.offsetOf(1)};
        EXPECT_EQ(writesOf({"palette", "GAME.RES", std::to_string(slot), "BAUM", "--copy"}),
                  (std::vector<Write>{header, expected}));
    }
    // Two images: one header each.
    EXPECT_EQ(writesOf({"palette", "GAME.RES", "4", "HAUS", "BAUM"}),
              (std::vector<Write>{{ImageHeader::kSize, fixture.offsetOf(0)},
                                  {ImageHeader::kSize, fixture.offsetOf(1)}}));
}

} // namespace
} // namespace pixva::test
