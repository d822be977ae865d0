// SPDX-License-Identifier: GPL-3.0-or-later
// pixva-cli import holds one picture at a time, also when pictures share palettes: its peak
// resident size for many pictures stays near that for one.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/cli_run.hpp"
#include "tests/support/resource_fixture.hpp"

#include "platform/libraries/image_quant_library.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace pixva::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr std::uint32_t kWidth = 320, kHeight = 200;
constexpr std::size_t kMany = 40;

/// A 320 x 200 RGBA picture of 400 colours that differ from picture to picture, with a soft
/// transparent edge: each needs the quantiser, and each holds 250 KiB of pixels. Few colours
/// keep the quantiser's own memory, which grows with the colours of all pictures together, small.
std::vector<std::uint8_t> picture(std::size_t seed) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t{kWidth} * kHeight * 4);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t edge = std::min(x, kWidth - 1 - x);
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x / 32 * 24 + seed),
                                     static_cast<std::uint8_t>(y / 25 * 30),
                                     static_cast<std::uint8_t>(seed * 37 + (x + y) % 5 * 40),
                                     static_cast<std::uint8_t>(std::min(255u, edge * 32))});
        }
    return rgba;
}

class ImportMemory : public CliTest {
  protected:
    void SetUp() override {
        if (kAddressSanitizer)
            GTEST_SKIP() << "AddressSanitizer holds freed memory back: peak sizes say nothing";
        if (!imageQuantLibrary())
            GTEST_SKIP() << "the quantiser library " << kImageQuantSoname << " is not installed";
        for (std::size_t k = 0; k < kMany; ++k) {
            names.push_back(work.file("p" + std::to_string(k) + ".png"));
            writeRgbaPng(names.back(), kWidth, kHeight, picture(k));
        }
    }

    /// The peak resident size in KiB of `pixva-cli import -o OUT OPTIONS PICTURES`, as the
    /// kernel counted it for the child; the import must succeed.
    long peakKib(const std::string& out, const std::vector<std::string>& options,
                 std::size_t pictures) const {
        std::vector<std::string> args{"-C", work.path(), "import", "-o", out};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), names.begin(), names.begin() + static_cast<long>(pictures));
        const std::string err = scratch.file("err-" + out);
        const pid_t pid = startCli(args, err);
        EXPECT_GT(pid, 0);
        int status = 0;
        rusage usage{};
        EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFileText(err);
        return usage.ru_maxrss;
    }

    std::vector<std::string> names;
};

TEST_F(ImportMemory, ManyPicturesPeakNearOneInEveryPaletteMode) {
    // Held whole until their palettes were known, 40 pictures would add 10 MiB of pixels to a
    // peak of about 10 MiB for one.
    const std::vector<std::vector<std::string>> modes{
        {}, {"--shared"}, {"--palettes", "3"}, {"--group-by-folder"}};
    for (std::size_t m = 0; m < modes.size(); ++m) {
        std::string label = "a palette a picture";
        if (!modes[m].empty())
            label = modes[m][0] + (modes[m].size() > 1 ? " " + modes[m][1] : "");
        SCOPED_TRACE(label);
        const long one = peakKib("one" + std::to_string(m), modes[m], 1);
        const long many = peakKib("many" + std::to_string(m), modes[m], kMany);
        ASSERT_GT(one, 0);
        EXPECT_LE(static_cast<double>(many), 1.5 * static_cast<double>(one))
            << "1 picture: " << one << " KiB, " << kMany << ": " << many << " KiB";
        EXPECT_TRUE(std::filesystem::exists(
            work.file("many" + std::to_string(m) + "/P" + std::to_string(kMany - 1) + ".BMP")));
    }
}

} // namespace
} // namespace pixva::test
