// SPDX-License-Identifier: GPL-3.0-or-later
// The reader built as games build it, 32-bit ones included, on the largest archive a build can
// make: 4000 HiRes pictures of 1024 x 768, 3,145,903,702 bytes, held as a sparse file.

#include "resource/format.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include "pixva_archive.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pixva::test {
namespace {

constexpr std::uint32_t kImages = 4000;
constexpr std::uint16_t kWidth = 1024;
constexpr std::uint16_t kHeight = 768;
constexpr std::uint32_t kPixels = std::uint32_t{kWidth} * kHeight;
constexpr std::uint64_t kBlockBytes = ImageHeader::kSize + kPixels;
constexpr std::uint64_t kArchiveBytes = kHeadSize + kImages * kBlockBytes;
static_assert(kArchiveBytes == 3'145'903'702u);

std::uint64_t blockOffset(std::uint32_t image) {
    return kHeadSize + image * kBlockBytes;
}
// The last block below 2 GiB: its pixels run across the boundary. The one after lies above.
constexpr std::uint32_t kAcrossTwoGiB = 2730;
static_assert(kHeadSize + kAcrossTwoGiB * kBlockBytes < (1ull << 31) &&
              kHeadSize + (kAcrossTwoGiB + 1) * kBlockBytes > (1ull << 31));
// Blocks with pixels written; all others hold zeros, as the sparse file reads.
constexpr std::array<std::uint32_t, 3> kPatterned = {kAcrossTwoGiB, kAcrossTwoGiB + 1, kImages - 1};

std::string imageName(std::uint32_t image) {
    return "I" + std::to_string(image);
}
std::uint8_t pixelOf(std::uint32_t image, std::uint32_t i) {
    return static_cast<std::uint8_t>(image * 7 + i * 13 + i / kWidth);
}
bool patterned(std::uint32_t image) {
    for (const std::uint32_t p : kPatterned)
        if (p == image)
            return true;
    return false;
}
std::vector<std::uint8_t> pixelsOf(std::uint32_t image) {
    std::vector<std::uint8_t> pixels(kPixels, 0);
    if (patterned(image))
        for (std::uint32_t i = 0; i < kPixels; ++i)
            pixels[i] = pixelOf(image, i);
    return pixels;
}

unsigned long fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 2166136261u;
    for (const std::uint8_t b : bytes)
        sum = (sum ^ b) * 16777619u;
    return sum;
}

bool writeAt(int fd, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    return pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
           static_cast<ssize_t>(bytes.size());
}

Palette lastPalette() {
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>((i * 5) % 64);
    return palette;
}

/// The archive with every header written and three blocks' pixels; the rest is a hole. False,
/// with the reason in `why`, when the file system cannot hold it sparse.
bool writeSparseArchive(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool ok = ftruncate(fd, static_cast<off_t>(kArchiveBytes)) == 0;
    if (!ok)
        why = std::string("cannot extend a file to 3.1 GB: ") + std::strerror(errno);
    struct stat st {};
    if (ok && (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_blocks) * 512 > kPixels)) {
        why = "the file system holds no sparse files";
        ok = false;
    }
    std::vector<std::uint8_t> head(kHeadSize, 0);
    std::memcpy(head.data(), kIdentification.data(), kIdentification.size());
    head[19] = 1;
    head[20] = static_cast<std::uint8_t>(kImages);
    head[21] = static_cast<std::uint8_t>(kImages >> 8);
    for (std::uint32_t k = 0; ok && k < kImages; ++k) {
        DirectoryEntry entry;
        entry.recordNumber = static_cast<std::uint16_t>(k + 1);
        entry.name = makeName(imageName(k));
        entry.offset = static_cast<std::uint32_t>(blockOffset(k));
        const auto bytes = entry.encode();
        std::memcpy(head.data() + kDirectoryOffset + k * DirectoryEntry::kSize, bytes.data(),
                    bytes.size());

        ImageHeader header;
        header.name = entry.name;
        header.paletteNumber = static_cast<std::uint16_t>(k % kPaletteCount);
        header.pixelCount = kPixels;
        header.width = kWidth;
        header.height = kHeight;
        const auto block = header.encode();
        ok = writeAt(fd, blockOffset(k), {block.begin(), block.end()});
    }
    const Palette palette = lastPalette();
    std::memcpy(head.data() + kPaletteBankOffset + (kPaletteCount - 1) * kPaletteBytes,
                palette.data(), palette.size());
    ok = ok && writeAt(fd, 0, head);
    for (const std::uint32_t k : kPatterned)
        ok = ok && writeAt(fd, blockOffset(k) + ImageHeader::kSize, pixelsOf(k));
    if (close(fd) != 0)
        ok = false;
    if (!ok && why.empty())
        why = std::strerror(errno);
    return ok;
}

/// The dump program's line for an image the reader gives whole.
std::string imageLine(std::uint32_t k) {
    return "image " + std::to_string(k) + " 0 " + imageName(k) + " " +
           std::to_string(blockOffset(k)) + " " + std::to_string(k % kPaletteCount) + " " +
           std::to_string(kPixels) + " 1024x768 pixels 0 " + std::to_string(fnv1a(pixelsOf(k))) +
           "\n";
}

std::string headLines() {
    const Palette palette = lastPalette();
    return "open 0\ncount 4000 hires 1\npalette 0 " +
           std::to_string(fnv1a({palette.begin(), palette.end()})) + "\n";
}

struct ReaderBuild {
    const char* name;
    std::vector<std::string> flags;
};

class LargeArchive : public ::testing::TestWithParam<ReaderBuild> {
  protected:
    /// The dump program compiled with the build's flags, as strictly as the reader's own tests
    /// compile it, into `dump`; skips when this machine cannot build or run such a program.
    void buildDump() {
        const std::vector<std::string>& flags = GetParam().flags;
        const std::string probe = dir.file("probe.c");
        std::ofstream(probe) << "int main(void) { return 0; }\n";
        std::vector<std::string> probeArgs = flags;
        probeArgs.insert(probeArgs.end(), {probe, "-o", dir.file("probe")});
        const CliRun probed = runProgram(PIXVA_C_COMPILER, probeArgs, scratch.path());
        if (probed.status != 0)
            GTEST_SKIP() << "the C compiler cannot build for this target here (" << probed.err
                         << "); for -m32 install gcc-multilib";
        if (runProgram(dir.file("probe"), {}, scratch.path()).status != 0)
            GTEST_SKIP() << "programs of this target do not run here";

        std::vector<std::string> args = {
            "-std=c99",     "-Wall",    "-Wextra", "-Wpedantic",
            "-Wconversion", "-Wshadow", "-Werror", "-I" PIXVA_SOURCE_DIR "/resource"};
        args.insert(args.end(), flags.begin(), flags.end());
        dump = dir.file("archive_dump");
        args.insert(args.end(), {PIXVA_SOURCE_DIR "/tests/archive/archive_dump.c", "-o", dump});
        const CliRun built = runProgram(PIXVA_C_COMPILER, args, scratch.path());
        ASSERT_EQ(built.status, 0) << built.err;
    }

    TempDir dir, scratch;
    std::string dump;
};

TEST_P(LargeArchive, OpensTheLargestArchiveABuildMakes) {
    buildDump();
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::string archive = dir.file("FULL.RES");
    std::string why;
    if (!writeSparseArchive(archive, why))
        GTEST_SKIP() << why;

    const std::vector<std::string> indices = {"0", std::to_string(kAcrossTwoGiB),
                                              std::to_string(kAcrossTwoGiB + 1), "3999"};
    std::vector<std::string> args = {archive};
    args.insert(args.end(), indices.begin(), indices.end());
    const CliRun whole = runProgram(dump, args, scratch.path());
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, headLines() + imageLine(0) + imageLine(kAcrossTwoGiB) +
                             imageLine(kAcrossTwoGiB + 1) + imageLine(3999));

    // One byte short: only the last image's pixels run past the end, so the reader must know
    // the length exactly beyond 2 GiB.
    ASSERT_EQ(truncate(archive.c_str(), static_cast<off_t>(kArchiveBytes - 1)), 0);
    const CliRun cut = runProgram(dump, {archive, "3998", "3999"}, scratch.path());
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_EQ(cut.out, headLines() + imageLine(3998) + "image 3999 " +
                           std::to_string(PIXVA_ERROR_SHORT_BLOCK) + "\n");
}

// Strict C99 positions the file in steps and finds a length above LONG_MAX by reading; with
// POSIX it uses fseeko.
INSTANTIATE_TEST_SUITE_P(
    Builds, LargeArchive,
    ::testing::Values(ReaderBuild{"Native", {}}, ReaderBuild{"ThirtyTwoBit", {"-m32"}},
                      ReaderBuild{"ThirtyTwoBitPosix", {"-m32", "-D_POSIX_C_SOURCE=200112L"}}),
    [](const ::testing::TestParamInfo<ReaderBuild>& build) { return build.param.name; });

} // namespace
} // namespace pixva::test
