// SPDX-License-Identifier: GPL-3.0-or-later
// Classic uncompressed bitmaps must keep giving the archive they always gave: the stored file
// was built from the same bitmaps before compressed, top-down and OS/2 bitmaps were read.

#include "tests/support/bitmap_fixture.hpp"
#include "tests/support/resource_fixture.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

/// Every width of the four row paddings, several heights, colour tables of every usual size
/// and the larger information headers that writers use for the same pixels.
std::vector<std::pair<std::string, BitmapRecipe>> classicBitmaps() {
    std::vector<std::pair<std::string, BitmapRecipe>> bitmaps;
    std::uint8_t seed = 0;
    for (std::uint32_t width : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 31u, 32u, 33u})
        for (std::int32_t height : {1, 2, 5}) {
            bitmaps.push_back({"W" + std::to_string(width) + "H" + std::to_string(height) + ".BMP",
                               patternBitmap(width, height, seed)});
            seed = static_cast<std::uint8_t>(seed + 7);
        }
    bitmaps.push_back({"BIG.BMP", patternBitmap(64, 50, 3)});
    bitmaps.push_back({"EMPTY.BMP", patternBitmap(0, 0, 4)});
    bitmaps.push_back({"V4.BMP", {.width = 10, .height = 3, .seed = 9, .biSize = 108}});
    bitmaps.push_back({"V5.BMP", {.width = 11, .height = 4, .seed = 10, .biSize = 124}});
    bitmaps.push_back(
        {"TABLE16.BMP",
         {.width = 6, .height = 3, .seed = 11, .colourTableEntries = 16, .biClrUsed = 16}});
    bitmaps.push_back({"TABLE2.BMP",
                       {.width = 9,
                        .height = 2,
                        .pixels = std::vector<std::uint8_t>(18, 1),
                        .colourTableEntries = 2,
                        .biClrUsed = 2}});
    bitmaps.push_back({"SIZE0.BMP", {.width = 7, .height = 3, .seed = 12, .bfSize = 0}});
    return bitmaps;
}

TEST(ClassicArchive, IsByteIdenticalToTheStoredOne) {
    TempWorkDir dir;
    for (const auto& [name, recipe] : classicBitmaps())
        writeBitmap(name, recipe);
    FixtureEngine engine;
    ASSERT_GT(engine.build("CLASSIC.RES"), 0);
    const auto stored =
        readFileBytes(std::string(PIXVA_SOURCE_DIR) + "/tests/resource/data/classic.res");
    const auto built = readFileBytes("CLASSIC.RES");
    ASSERT_EQ(built.size(), stored.size());
    for (std::size_t i = 0; i < built.size(); ++i)
        ASSERT_EQ(built[i], stored[i]) << "first difference at byte " << i;
}

} // namespace
} // namespace pixva::test
