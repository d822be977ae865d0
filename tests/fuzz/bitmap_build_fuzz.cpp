// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the bitmap scan and the builder on one fuzzed bitmap. A resource is built
// or the bitmap is logged; a built block holds exactly width x height pixels after the head.

#include "resource/builder.hpp"
#include "resource/error_log.hpp"
#include "resource/image_block.hpp"
#include "tests/fuzz/fuzz_support.hpp"

#include <filesystem>

using namespace pixva;
using namespace pixva::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The order matters: emptying deletes whatever the current directory holds, so the scratch
    // folder must be entered first. It also removes the last input's OUT.RES, so the file read
    // below comes from this build.
    enterScratchFolder();
    emptyScratchFolder();
    writeFile("A.BMP", {data, size});

    Engine engine;
    BuildRequest request;
    request.target = "OUT.RES";
    request.options.hiRes = 1;
    request.options.logFile = 1;
    NoProgress progress;
    const BuildReport report = build(request, engine.bitmaps, progress);
    // A build that replaced nothing counts as 0 images and must then pass the checks for a bare
    // head.
    const std::uint16_t count = report.replaced() ? report.archive.imageCount : 0;
    require(count <= 1, "one bitmap gives at most one image");

    const std::vector<std::uint8_t> file = readFile("OUT.RES");
    // Checked before any field is read, because le16 and le32 index the bytes without a bounds
    // check.
    require(file.size() >= kHeadSize, "a build always writes the head");
    require(le16(file, 20) == count, "the head states the count");
    // A file name that begins with a dot is taken as a leftover of the build.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        require(entry.path().filename().string().front() != '.', "no temporary is left");
    if (count == 0) {
        require(file.size() == kHeadSize, "without images the file is the head alone");
        require(std::filesystem::exists(kErrorLogName), "a bitmap not taken is logged");
        return 0;
    }
    require(le32(file, kDirectoryOffset + 12) == kHeadSize, "the first block follows the head");
    const std::uint32_t pixels = le32(file, kHeadSize + 12);
    const std::uint16_t width = le16(file, kHeadSize + 16);
    const std::uint16_t height = le16(file, kHeadSize + 18);
    require(width <= 1024 && height <= 768, "a block is within the HiRes limits");
    // The product can exceed 16 bits: 1024 x 768 is 786,432. One factor is widened so that the
    // multiplication is done in 32 unsigned bits.
    require(pixels == static_cast<std::uint32_t>(width) * height, "pixel count is width x height");
    require(file.size() == kHeadSize + ImageHeader::kSize + pixels,
            "the file ends with the block's last pixel");
    // Whole-number halves: a width of 5 must give a centre of 2.
    require(le16(file, kHeadSize + 20) == width / 2 && le16(file, kHeadSize + 22) == height / 2,
            "the centre is half the size");
    require(le16(file, kHeadSize + 24) <= kMaxRowPadding,
            "a built block's padding is one every reader takes");
    // The palettes fill the head from here to its end, so all of them are checked, whether or not
    // the image uses them.
    for (std::size_t i = kPaletteBankOffset; i < kHeadSize; ++i)
        require(file[i] <= 63, "palettes hold six-bit values");
    return 0;
}
