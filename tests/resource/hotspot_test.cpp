// SPDX-License-Identifier: GPL-3.0-or-later
// Hotspots as the command line gives them, resolved for pictures of odd and even sizes.

#include "resource/hotspot.hpp"

#include <gtest/gtest.h>

namespace pixva::test {
namespace {

// Each text goes through parseHotspot, and the request it gives through resolveHotspot with a
// picture size. The far sides resolve to size - 1 and the centre to size / 2, so a 7 x 5 picture
// gives {6, 2} for "right".
TEST(Hotspot, PlacesResolveOnTheLastRowAndColumnAndTheDefaultCentre) {
    // With a size of 0 there is no last row, and "bottom" gives {0, 0}. Coordinates are kept even
    // outside the picture, as 3,4 in 2 x 2.
    const struct {
        const char* text;
        std::uint16_t width, height;
        Hotspot expected;
    } cases[] = {
        {"center", 7, 5, {3, 2}},       {"centre", 8, 6, {4, 3}},    {"top", 7, 5, {3, 0}},
        {"bottom", 7, 5, {3, 4}},       {"left", 7, 5, {0, 2}},      {"right", 7, 5, {6, 2}},
        {"top-left", 7, 5, {0, 0}},     {"top-right", 7, 5, {6, 0}}, {"bottom-left", 7, 5, {0, 4}},
        {"bottom-right", 7, 5, {6, 4}}, {"bottom", 0, 0, {0, 0}},    {"3,4", 2, 2, {3, 4}},
        {"0,65535", 1, 1, {0, 65535}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto request = parseHotspot(c.text);
        ASSERT_TRUE(request);
        EXPECT_EQ(resolveHotspot(*request, c.width, c.height), c.expected);
    }
    EXPECT_EQ(resolveHotspot(*parseHotspot("center"), 7, 5), defaultHotspot(7, 5));
}

// Place names match in lower case only, and coordinates are plain decimals up to 65535.
TEST(Hotspot, RefusesEverythingElse) {
    for (const char* text : {"", "3", "3,", ",4", "3,4,5", "-1,2", "65536,0", "1 ,2", "Bottom",
                             "middle", "1.5,2", "0x10,2", "123456,1"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseHotspot(text));
    }
}

} // namespace
} // namespace pixva::test
